/* quintel: the viewer's library for network video cameras. It is loaded at run time; DllPrefix names its prefix.
 *
 * A camera is a picture stream and 64 numbered parameters. Results are negative for failure. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUINTEL_API __attribute__((visibility("default")))

enum { QUINTEL_MAX_DEVICES = 32, QUINTEL_MAX_SIZES = 8, QUINTEL_PARA_COUNT = 64, QUINTEL_MAX_CODECS = 64 };

/** NetworkDeviceRecord.flags */
enum {
  QUINTEL_FLAG_OWN_STILLS = 0x8,  /* a snap is a still that the camera takes, Quintel_Capture, never a video frame */
  QUINTEL_FLAG_AWB_SWITCH = 0x10, /* QUINTEL_PARA_AWB is on or off; without this, 1 starts one balance */
  QUINTEL_FLAG_UVC = 0x20,        /* the parameters are those of a UVC camera */
  QUINTEL_FLAG_WB_GAINS = 0x40,   /* white balance is three gains, not temperature and tint */
  QUINTEL_FLAG_CHROME = 0x80,     /* colour or grey through Quintel_put_Chrome rather than QUINTEL_PARA_GREY */
  QUINTEL_FLAG_AUTOFOCUS = 0x100,
  QUINTEL_FLAG_AWB_MODES = 0x800,      /* QUINTEL_PARA_AWB is 0 manual, 1 whole image, 2 in the rectangle */
  QUINTEL_FLAG_AE_FOLLOWS_HZ = 0x4000, /* setting a mains frequency needs automatic exposure */
  QUINTEL_FLAG_MOTOR_FOCUS = 0x8000,
  QUINTEL_FLAG_FOCUS_LENS = 0x10000
};

enum {
  QUINTEL_PARA_EXPO_TIME = 1, /* microseconds */
  QUINTEL_PARA_GAIN = 2,
  QUINTEL_PARA_EXPO_TARGET = 3,
  QUINTEL_PARA_TEMPERATURE = 4,
  QUINTEL_PARA_TINT = 5,
  QUINTEL_PARA_CONTRAST = 6,
  QUINTEL_PARA_HUE = 7,
  QUINTEL_PARA_SATURATION = 8,
  QUINTEL_PARA_BRIGHTNESS = 9,
  QUINTEL_PARA_GAMMA = 10,
  QUINTEL_PARA_AUTO_EXPO = 11,
  QUINTEL_PARA_AWB = 12,
  QUINTEL_PARA_SAMPLING = 13,
  QUINTEL_PARA_HZ = 14,
  QUINTEL_PARA_BIT_RATE = 15,          /* kilobits a second */
  QUINTEL_PARA_EXPO_COMPENSATION = 17, /* with QUINTEL_FLAG_UVC: the low-light switch */
  QUINTEL_PARA_MISC = 18,
  QUINTEL_PARA_RED = 19,
  QUINTEL_PARA_GREEN = 20,
  QUINTEL_PARA_BLUE = 21,
  QUINTEL_PARA_DENOISE = 22,
  QUINTEL_PARA_CODEC = 24, /* the index, in the list of Quintel_get_Codec, of the stream's compression */
  QUINTEL_PARA_FOCUS_POSITION = 25,
  QUINTEL_PARA_FOCUS_MODE = 26, /* 0 manual, 1 automatic, 2 once, 3 reset (with a zoom) or calibrate */
  QUINTEL_PARA_FOCUS_VALUE = 28,
  QUINTEL_PARA_LENS_DISTANCE = 29, /* its range: the lens distances at the two ends of the focus, micrometres */
  QUINTEL_PARA_WB_LEFT = 32,
  QUINTEL_PARA_WB_TOP = 33,
  QUINTEL_PARA_WB_WIDTH = 34,
  QUINTEL_PARA_WB_HEIGHT = 35,
  QUINTEL_PARA_VFLIP = 36,
  QUINTEL_PARA_HFLIP = 37,
  QUINTEL_PARA_GREY = 38,
  QUINTEL_PARA_RESOLUTION = 39,
  QUINTEL_PARA_LIGHT_SOURCE = 40,
  QUINTEL_PARA_ZOOM = 41, /* tenths of the zoom factor */
  /* An electronic lens: */
  QUINTEL_PARA_LENS_STATE = 42,   /* 0 calibrate, 1 manual, 2 once (running), 3 automatic */
  QUINTEL_PARA_FOCAL_LENGTH = 43, /* millimetres */
  QUINTEL_PARA_APERTURE = 44, /* read: highest, lowest, present index, a byte each up from the low end; written: one */
  QUINTEL_PARA_HIGHEST_FOCUS = 45,
  QUINTEL_PARA_LENS_ID = 46,
  QUINTEL_PARA_FOCUS_SWITCH = 47, /* 0x80: the lens's own switch stands at manual focus */
  QUINTEL_PARA_WD_ON = 48,        /* automatic focus looks only between the near and far working distances */
  QUINTEL_PARA_WD_NEAR = 49,      /* centimetres */
  QUINTEL_PARA_WD_FAR = 50
};

/** The event that says that the camera is gone. Every other event is a parameter's number with its new value. */
enum { QUINTEL_EVENT_LOST = 0x8000 };

/** Quintel_PriFlag */
enum { QUINTEL_PRIFLAG_RTP_OVER_RTSP = 1 };

typedef struct QuintelParameter {
  int32_t fixed; /* not zero: the camera lacks it, or it cannot be set */
  int32_t minimum;
  int32_t maximum;
  int32_t initial;
} QuintelParameter;

typedef struct QuintelSize {
  int32_t width;
  int32_t height;
} QuintelSize;

/** 1672 bytes, with the flags at 644. Texts are UTF-8. */
typedef struct NetworkDeviceRecord {
  char id[448];
  char name[128];
  uint32_t sizeCount;
  QuintelSize sizes[QUINTEL_MAX_SIZES];
  uint32_t flags;
  QuintelParameter parameters[QUINTEL_PARA_COUNT];
} NetworkDeviceRecord;

typedef struct QuintelCamera* QuintelHandle;

/** Both run on the library's threads. The pixels are blue, green, red from the top row down. */
typedef void (*QuintelFrameCallback)(const uint8_t* pixels, int width, int height, int stride, void* context);
typedef void (*QuintelEventCallback)(unsigned code, int value, void* context);

QUINTEL_API void Quintel_PriFlag(unsigned value, unsigned mask);
/** Returns the number of cameras. */
QUINTEL_API unsigned Quintel_Enum(NetworkDeviceRecord records[QUINTEL_MAX_DEVICES]);
/** Null when the camera cannot be reached. */
QUINTEL_API QuintelHandle Quintel_Open(const char* id);
QUINTEL_API void Quintel_Close(QuintelHandle camera);
QUINTEL_API int Quintel_StartPushMode(QuintelHandle camera, QuintelFrameCallback frame, QuintelEventCallback event,
                                      void* context);
/** No callback runs once this returns. */
QUINTEL_API int Quintel_Stop(QuintelHandle camera);

QUINTEL_API NetworkDeviceRecord Quintel_get_Device(QuintelHandle camera);
QUINTEL_API int Quintel_get_Para(QuintelHandle camera, unsigned id, int* value);
/** The camera may round the value. */
QUINTEL_API int Quintel_put_Para(QuintelHandle camera, unsigned id, int value);
QUINTEL_API int Quintel_get_Size(QuintelHandle camera, int* width, int* height);
/** The size of stills; zero for a camera without any. */
QUINTEL_API int Quintel_get_CapSize(QuintelHandle camera, int* width, int* height);
QUINTEL_API int Quintel_get_Size_ById(const NetworkDeviceRecord* record, unsigned index, int* width, int* height);
/** Fills codes with the FourCCs, first character in the low byte, of the compressions that the camera can stream, and
 * returns their number; 0 stands for uncompressed RGB. */
QUINTEL_API int Quintel_get_Codec(const NetworkDeviceRecord* record, uint32_t codes[QUINTEL_MAX_CODECS]);
/** Takes a still of that size, and hands it to the callback before it returns. */
QUINTEL_API int Quintel_Capture(QuintelHandle camera, QuintelFrameCallback still, void* context);
/** A negative picture: 1 on, 0 off. */
QUINTEL_API int Quintel_get_Negative(QuintelHandle camera, int* negative);
QUINTEL_API int Quintel_put_Negative(QuintelHandle camera, int negative);
/** Grey video: 1 grey, 0 colour. Only cameras with QUINTEL_FLAG_CHROME answer. */
QUINTEL_API int Quintel_get_Chrome(QuintelHandle camera, int* grey);
QUINTEL_API int Quintel_put_Chrome(QuintelHandle camera, int grey);

#ifdef __cplusplus
}
#endif
