/* Result codes, model flags, events, formats and the arguments of single functions. Part of orvex.h. */
#pragma once

#include "types.h"

/* ---- Results. Negative means failure; the values are those of the Windows codes of the same names. ---- */

#ifdef __cplusplus
#define ORVEX_RESULT(code) static_cast<HRESULT>(code)
#else
#define ORVEX_RESULT(code) ((HRESULT)(code))
#endif
#define ORVEX_SUCCEEDED(result) ((result) >= 0)
#define ORVEX_FAILED(result) ((result) < 0)

#define ORVEX_S_OK ORVEX_RESULT(0)
#define ORVEX_S_FALSE ORVEX_RESULT(1)            /* nothing needed to change */
#define ORVEX_E_PENDING ORVEX_RESULT(0x8000000A) /* no frame is ready */
#define ORVEX_E_NOTIMPL ORVEX_RESULT(0x80004001) /* the camera lacks the feature */
#define ORVEX_E_NOINTERFACE ORVEX_RESULT(0x80004002)
#define ORVEX_E_POINTER ORVEX_RESULT(0x80004003) /* a pointer that is needed is null */
#define ORVEX_E_FAIL ORVEX_RESULT(0x80004005)
#define ORVEX_E_UNEXPECTED ORVEX_RESULT(0x8000FFFF)   /* wrong state: started, or not started */
#define ORVEX_E_WRONG_THREAD ORVEX_RESULT(0x8001010E) /* would restart the stream from one of its callbacks */
#define ORVEX_E_TIMEOUT ORVEX_RESULT(0x8001011F)
#define ORVEX_E_NOT_FOUND ORVEX_RESULT(0x80070002) /* no such device or file */
#define ORVEX_E_ACCESSDENIED ORVEX_RESULT(0x80070005)
#define ORVEX_E_OUTOFMEMORY ORVEX_RESULT(0x8007000E)
#define ORVEX_E_CRC ORVEX_RESULT(0x80070017)         /* a stored record is damaged */
#define ORVEX_E_GEN_FAILURE ORVEX_RESULT(0x8007001F) /* the device does not answer */
#define ORVEX_E_INVALIDARG ORVEX_RESULT(0x80070057)  /* a null handle or a value out of range */
#define ORVEX_E_BUSY ORVEX_RESULT(0x800700AA)        /* the device is in use */
#define ORVEX_E_CANCELLED ORVEX_RESULT(0x800704C7)

/* ---- Model flags: OrvexModelDescriptor.flags ---- */

#define ORVEX_BIT(n) (UINT64_C(1) << (n))

#define ORVEX_FLAG_CMOS ORVEX_BIT(0) /* a sensor without interlaced readout */
#define ORVEX_FLAG_CCD_PROGRESSIVE ORVEX_BIT(1)
#define ORVEX_FLAG_CCD_INTERLACED ORVEX_BIT(2)
#define ORVEX_FLAG_HARDWARE_ROI ORVEX_BIT(3)
#define ORVEX_FLAG_MONO ORVEX_BIT(4)
#define ORVEX_FLAG_BIN_SKIP ORVEX_BIT(5) /* reduced resolutions exist both binned and skipped */
#define ORVEX_FLAG_USB30 ORVEX_BIT(6)
#define ORVEX_FLAG_TEC_SWITCHABLE ORVEX_BIT(7) /* the cooler's state and target can be set */
#define ORVEX_FLAG_USB30_OVER_USB20 ORVEX_BIT(8)
#define ORVEX_FLAG_ST4 ORVEX_BIT(9)          /* autoguider port */
#define ORVEX_FLAG_TEMPERATURE ORVEX_BIT(10) /* the sensor's temperature can be read */
#define ORVEX_FLAG_HIGH_FULLWELL ORVEX_BIT(11)
#define ORVEX_FLAG_RAW10 ORVEX_BIT(12)
#define ORVEX_FLAG_RAW12 ORVEX_BIT(13)
#define ORVEX_FLAG_RAW14 ORVEX_BIT(14)
#define ORVEX_FLAG_RAW16 ORVEX_BIT(15)
#define ORVEX_FLAG_FAN ORVEX_BIT(16)
#define ORVEX_FLAG_TEC ORVEX_BIT(17) /* thermoelectric cooler */
#define ORVEX_FLAG_ISP ORVEX_BIT(18) /* the device processes images itself */
#define ORVEX_FLAG_TRIGGER_SOFTWARE ORVEX_BIT(19)
#define ORVEX_FLAG_TRIGGER_EXTERNAL ORVEX_BIT(20)
#define ORVEX_FLAG_TRIGGER_SINGLE ORVEX_BIT(21) /* one frame per trigger request */
#define ORVEX_FLAG_BLACK_LEVEL ORVEX_BIT(22)
#define ORVEX_FLAG_AUTOFOCUS ORVEX_BIT(23) /* electronic lens mount */
#define ORVEX_FLAG_BUFFERED ORVEX_BIT(24)  /* set whenever ORVEX_FLAG_DDR is */
#define ORVEX_FLAG_DDR ORVEX_BIT(25)       /* frame memory in the camera */
#define ORVEX_FLAG_CG ORVEX_BIT(26)        /* conversion gain */
#define ORVEX_FLAG_YUV411 ORVEX_BIT(27)
#define ORVEX_FLAG_VUYY ORVEX_BIT(28)
#define ORVEX_FLAG_YUV444 ORVEX_BIT(29)
#define ORVEX_FLAG_RGB888 ORVEX_BIT(30)
#define ORVEX_FLAG_RAW8 ORVEX_BIT(31)
#define ORVEX_FLAG_GMCY8 ORVEX_BIT(32)
#define ORVEX_FLAG_GMCY12 ORVEX_BIT(33)
#define ORVEX_FLAG_UYVY ORVEX_BIT(34)
#define ORVEX_FLAG_CG_HDR ORVEX_BIT(35) /* conversion gain with an HDR setting */
#define ORVEX_FLAG_GLOBAL_SHUTTER ORVEX_BIT(36)
#define ORVEX_FLAG_FOCUS_MOTOR ORVEX_BIT(37)
#define ORVEX_FLAG_PRECISE_FRAMERATE ORVEX_BIT(38) /* frame rate and bandwidth in place of speed levels */
#define ORVEX_FLAG_HEAT ORVEX_BIT(39)
#define ORVEX_FLAG_LOW_NOISE ORVEX_BIT(40)
#define ORVEX_FLAG_HARDWARE_LEVEL_RANGE ORVEX_BIT(41)
#define ORVEX_FLAG_HARDWARE_EVENTS ORVEX_BIT(42) /* device events and the heartbeat */
#define ORVEX_FLAG_LIGHT_SOURCE ORVEX_BIT(43)
#define ORVEX_FLAG_FILTER_WHEEL ORVEX_BIT(44)
#define ORVEX_FLAG_GIGE ORVEX_BIT(45)
#define ORVEX_FLAG_NETWORK_CLASS_A ORVEX_BIT(46) /* the network classes size the stream's socket buffers */
#define ORVEX_FLAG_NETWORK_CLASS_B ORVEX_BIT(47)
#define ORVEX_FLAG_NETWORK_CLASS_C ORVEX_BIT(48)
#define ORVEX_FLAG_FOCUSER ORVEX_BIT(49)
#define ORVEX_FLAG_AUXILIARY ORVEX_BIT(50) /* the LED light source and the firmware-update device */
#define ORVEX_FLAG_GRABBER_CAMERA_LINK ORVEX_BIT(51)
#define ORVEX_FLAG_GRABBER ORVEX_BIT(52) /* a frame-grabber camera without a Camera Link configuration */
#define ORVEX_FLAG_RAW12PACK ORVEX_BIT(53)
#define ORVEX_FLAG_SELF_TRIGGER ORVEX_BIT(54)
#define ORVEX_FLAG_RAW11 ORVEX_BIT(55)
#define ORVEX_FLAG_QELVO ORVEX_BIT(56) /* conversion gain with three steps */
#define ORVEX_FLAG_RAW10PACK ORVEX_BIT(57)
#define ORVEX_FLAG_USB32 ORVEX_BIT(58)
#define ORVEX_FLAG_USB32_OVER_USB30 ORVEX_BIT(59)
#define ORVEX_FLAG_LISTED_ACCESSORY ORVEX_BIT(60) /* an accessory that DllEnumCamera keeps */
#define ORVEX_FLAG_NETWORK_CLASS_D ORVEX_BIT(61)
#define ORVEX_FLAG_RAW14PACK ORVEX_BIT(62)

/* A model belongs to one of these groups when it has any of the group's flags. */
#define ORVEX_FLAGS_ACCESSORY (ORVEX_FLAG_FILTER_WHEEL | ORVEX_FLAG_FOCUSER | ORVEX_FLAG_AUXILIARY)
#define ORVEX_FLAGS_TRIGGER (ORVEX_FLAG_TRIGGER_SOFTWARE | ORVEX_FLAG_TRIGGER_EXTERNAL)
#define ORVEX_FLAGS_GRABBER (ORVEX_FLAG_GRABBER_CAMERA_LINK | ORVEX_FLAG_GRABBER)
#define ORVEX_FLAGS_NETWORK                                                                                 \
  (ORVEX_FLAG_GIGE | ORVEX_FLAG_NETWORK_CLASS_A | ORVEX_FLAG_NETWORK_CLASS_B | ORVEX_FLAG_NETWORK_CLASS_C | \
   ORVEX_FLAG_NETWORK_CLASS_D)

/* ---- Events ---- */

#define ORVEX_EVENT_EXPOSURE 0x0001u          /* the exposure time or the gain changed */
#define ORVEX_EVENT_TEMPTINT 0x0002u          /* the colour temperature or the tint changed */
#define ORVEX_EVENT_CHROME 0x0003u            /* monochrome output was switched */
#define ORVEX_EVENT_IMAGE 0x0004u             /* a video frame is ready to pull */
#define ORVEX_EVENT_STILL_IMAGE 0x0005u       /* a still is ready to pull */
#define ORVEX_EVENT_WB_GAIN 0x0006u           /* Orvex_AwbInit is done */
#define ORVEX_EVENT_BLACK_BALANCE 0x0008u     /* Orvex_AbbOnce is done */
#define ORVEX_EVENT_FFC 0x0009u               /* a frame was added to a flat-field capture */
#define ORVEX_EVENT_DFC 0x000Au               /* likewise for the dark field */
#define ORVEX_EVENT_ROI 0x000Bu               /* the device has taken a new region of interest */
#define ORVEX_EVENT_LEVEL_RANGE 0x000Cu       /* the device has found a new level range */
#define ORVEX_EVENT_AUTOEXPO_DONE 0x000Du     /* automatic exposure has settled */
#define ORVEX_EVENT_AUTOEXPO_FAILED 0x000Eu   /* ORVEX_AUTOEXPO_ONCE ended without reaching its target */
#define ORVEX_EVENT_FPNC 0x000Fu              /* a frame was added to a fixed-pattern capture */
#define ORVEX_EVENT_ERROR 0x0080u             /* the stream has stopped on an error */
#define ORVEX_EVENT_DISCONNECTED 0x0081u      /* the stream has stopped because the camera is gone */
#define ORVEX_EVENT_NO_FRAME_TIMEOUT 0x0082u  /* see ORVEX_OPTION_NO_FRAME_TIMEOUT */
#define ORVEX_EVENT_FOCUS_POS 0x0084u         /* the focus position changed */
#define ORVEX_EVENT_NO_PACKET_TIMEOUT 0x0085u /* see ORVEX_OPTION_NO_PACKET_TIMEOUT */
#define ORVEX_EVENT_EXPOSURE_START 0x4000u    /* these five are enabled with ORVEX_OPTION_HARDWARE_EVENT */
#define ORVEX_EVENT_EXPOSURE_STOP 0x4001u
#define ORVEX_EVENT_TRIGGER_ALLOWED 0x4002u
#define ORVEX_EVENT_DEVICE 0x4003u
#define ORVEX_EVENT_TRIGGER_INPUT 0x4004u
#define ORVEX_EVENT_FACTORY 0x8001u              /* the settings were reset to their defaults */
#define ORVEX_EVENT_NETWORK_FATAL 0x80000001u    /* a network stream can no longer be received */
#define ORVEX_EVENT_NETWORK_OVERSIZE 0x80000002u /* its packets are larger than agreed */

/* ---- Formats ---- */

#define ORVEX_PIXELFORMAT_RAW8 0
#define ORVEX_PIXELFORMAT_RAW10 1
#define ORVEX_PIXELFORMAT_RAW12 2
#define ORVEX_PIXELFORMAT_RAW14 3
#define ORVEX_PIXELFORMAT_RAW16 4
#define ORVEX_PIXELFORMAT_YUV411 5
#define ORVEX_PIXELFORMAT_VUYY 6
#define ORVEX_PIXELFORMAT_YUV444 7
#define ORVEX_PIXELFORMAT_RGB888 8
#define ORVEX_PIXELFORMAT_GMCY8 9
#define ORVEX_PIXELFORMAT_GMCY12 10
#define ORVEX_PIXELFORMAT_UYVY 11
#define ORVEX_PIXELFORMAT_RAW12PACK 12
#define ORVEX_PIXELFORMAT_RAW11 13
#define ORVEX_PIXELFORMAT_HDR8HL 14
#define ORVEX_PIXELFORMAT_HDR10HL 15
#define ORVEX_PIXELFORMAT_HDR11HL 16
#define ORVEX_PIXELFORMAT_HDR12HL 17
#define ORVEX_PIXELFORMAT_HDR14HL 18
#define ORVEX_PIXELFORMAT_RAW10PACK 19
#define ORVEX_PIXELFORMAT_RAW14PACK 20
#define ORVEX_PIXELFORMAT_COUNT 21

/* Raw layouts. The letters of a Bayer code list the 2 x 2 cell column by column. */
#define ORVEX_FOURCC(a, b, c, d) (0x1u * (a) + 0x100u * (b) + 0x10000u * (c) + 0x1000000u * (d))
#define ORVEX_FOURCC_GBRG ORVEX_FOURCC('G', 'B', 'R', 'G')
#define ORVEX_FOURCC_RGGB ORVEX_FOURCC('R', 'G', 'G', 'B')
#define ORVEX_FOURCC_BGGR ORVEX_FOURCC('B', 'G', 'G', 'R')
#define ORVEX_FOURCC_GRBG ORVEX_FOURCC('G', 'R', 'B', 'G')
#define ORVEX_FOURCC_YYYY ORVEX_FOURCC('Y', 'Y', 'Y', 'Y') /* monochrome */
#define ORVEX_FOURCC_Y411 ORVEX_FOURCC('Y', '4', '1', '1')
#define ORVEX_FOURCC_VUYY ORVEX_FOURCC('V', 'U', 'Y', 'Y')
#define ORVEX_FOURCC_Y444 ORVEX_FOURCC('Y', '4', '4', '4')
#define ORVEX_FOURCC_RGB8 ORVEX_FOURCC('R', 'G', 'B', '8')
#define ORVEX_FOURCC_UYVY ORVEX_FOURCC('U', 'Y', 'V', 'Y')
#define ORVEX_FOURCC_MONO ORVEX_FOURCC('M', 'O', 'N', 'O') /* these three are for Orvex_deBayer only */
#define ORVEX_FOURCC_YUYV ORVEX_FOURCC('Y', 'U', 'Y', 'V')
#define ORVEX_FOURCC_YUY2 ORVEX_FOURCC('Y', 'U', 'Y', '2')

/* Which fields of a frame's information are valid. */
#define ORVEX_FRAMEINFO_SEQ 0x0001u
#define ORVEX_FRAMEINFO_TIMESTAMP 0x0002u
#define ORVEX_FRAMEINFO_EXPO_TIME 0x0004u
#define ORVEX_FRAMEINFO_EXPO_GAIN 0x0008u
#define ORVEX_FRAMEINFO_VALUE_D 0x0010u
#define ORVEX_FRAMEINFO_VALUE_A 0x0020u
#define ORVEX_FRAMEINFO_GPS 0x0040u
#define ORVEX_FRAMEINFO_AUTOFOCUS 0x0080u /* lum and fv */
#define ORVEX_FRAMEINFO_COUNTERS 0x0100u
#define ORVEX_FRAMEINFO_DEVICE_MARK 0x0200u /* a dark frame, from a camera with a mechanical shutter */
#define ORVEX_FRAMEINFO_STILL 0x8000u       /* a still taken from the video stream */

/* ---- Arguments of single functions ---- */

#define ORVEX_PITCH_PADDED 0           /* rows padded to 4 bytes */
#define ORVEX_PITCH_PACKED (-1)        /* rows without padding */
#define ORVEX_WAIT_FOREVER 0xFFFFFFFFu /* Orvex_TriggerSync */
#define ORVEX_TRIGGER_CANCEL 0         /* Orvex_Trigger */
#define ORVEX_TRIGGER_CONTINUOUS 0xFFFF
#define ORVEX_SNAP_VIDEO_SIZE 0xFFFFFFFFu /* Orvex_Snap: the current video resolution */
#define ORVEX_SNAP_STILL_SIZE 0xEEEEEEEEu /* the size chosen through IStillImage */
#define ORVEX_EEPROM_ABSOLUTE 0x80000000u /* added to an address: counted from the start of the chip */
#define ORVEX_HISTOGRAM_MONO 0x8000u      /* OrvexHistogramCallbackV2 */
#define ORVEX_LENS_MANUAL_FOCUS 0x80      /* OrvexLensInfo.focusSwitch */
#define ORVEX_ST4_STOP 4                  /* Orvex_ST4PlusGuide; 0 to 3 are the port's four lines */

#define ORVEX_AE_MAX_TIME_DEFAULT 350000u /* microseconds */
#define ORVEX_AE_MAX_GAIN_DEFAULT 500     /* percent */

#define ORVEX_AUTOEXPO_OFF 0
#define ORVEX_AUTOEXPO_CONTINUOUS 1
#define ORVEX_AUTOEXPO_ONCE 2

#define ORVEX_HZ_60 0
#define ORVEX_HZ_50 1
#define ORVEX_HZ_DC 2

#define ORVEX_REALTIME_OFF 0         /* a slow reader gets every frame, in order */
#define ORVEX_REALTIME_NEWEST 1      /* only the newest processed frame waits */
#define ORVEX_REALTIME_DROP_OLDEST 2 /* the oldest frames make room for new ones */

#define ORVEX_LEVELRANGE_MANUAL 0x0000
#define ORVEX_LEVELRANGE_ONCE 0x0001
#define ORVEX_LEVELRANGE_CONTINUOUS 0x0002
#define ORVEX_LEVELRANGE_SOFTWARE 0xFFFE /* manual, with the device's own range left neutral */
#define ORVEX_LEVELRANGE_AREA 0xFFFF     /* only moves the measuring area */

#define ORVEX_LED_OFF 0
#define ORVEX_LED_ON 1
#define ORVEX_LED_FLASHING 2

#define ORVEX_STAGE_BEFORE_CALIBRATION 'F' /* OrvexProcessCallback */
#define ORVEX_STAGE_AFTER_CALIBRATION 'B'
#define ORVEX_STAGE_BEFORE_DEMOSAIC 'D'

#define ORVEX_LOG_NONE 0
#define ORVEX_LOG_ERROR 1
#define ORVEX_LOG_DEBUG 2
#define ORVEX_LOG_VERBOSE 3

#define ORVEX_IPMODE_LINK_LOCAL 0 /* OrvexGigeIpRecord.mode */
#define ORVEX_IPMODE_MANUAL 2

/* The action word of Orvex_rwc_Flash is ORVEX_FLASH_ZONE(zone) | action. */
#define ORVEX_FLASH_ZONE(zone) (0x1000000u * (zone))
#define ORVEX_FLASH_SIZE 0u /* these three answer in bytes */
#define ORVEX_FLASH_ERASE_UNIT 1u
#define ORVEX_FLASH_BLOCK_SIZE 2u
#define ORVEX_FLASH_STATUS 3u /* E_PENDING while busy */
#define ORVEX_FLASH_READ 4u
#define ORVEX_FLASH_WRITE 5u
#define ORVEX_FLASH_ERASE 6u

#define ORVEX_AFMODE_CALIBRATE 0
#define ORVEX_AFMODE_MANUAL 1
#define ORVEX_AFMODE_ONCE 2
#define ORVEX_AFMODE_CONTINUOUS 3

#define ORVEX_AFRESULT_FOCUSED 1
#define ORVEX_AFRESULT_NO_PEAK 2
#define ORVEX_AFRESULT_LOWER_BOUND 3
#define ORVEX_AFRESULT_UPPER_BOUND 4
#define ORVEX_AFRESULT_WINDOW_CHANGED 5
#define ORVEX_AFRESULT_ABORTED 7
#define ORVEX_AFRESULT_RUNNING 8

/* Actions of Orvex_Fokar. Positions are in motor steps. */
#define ORVEX_FOKAR_MOVE 1
#define ORVEX_FOKAR_GET_POSITION 2
#define ORVEX_FOKAR_SYNC 3 /* calls the present position `value` */
#define ORVEX_FOKAR_SET_REVERSE 5
#define ORVEX_FOKAR_GET_REVERSE 6
#define ORVEX_FOKAR_SET_MODE 7
#define ORVEX_FOKAR_GET_MODE 8
#define ORVEX_FOKAR_SET_SETTING_A 9 /* the settings are kept for the application: A is 0..1000 */
#define ORVEX_FOKAR_GET_SETTING_A 10
#define ORVEX_FOKAR_SET_SETTING_B 11 /* 0..5000 */
#define ORVEX_FOKAR_GET_SETTING_B 12
#define ORVEX_FOKAR_SET_MOVE_FLAG 13
#define ORVEX_FOKAR_GET_MOVE_FLAG 14
#define ORVEX_FOKAR_SET_SETTING_C 15 /* 0..255 */
#define ORVEX_FOKAR_GET_SETTING_C 16
#define ORVEX_FOKAR_GET_TEMPERATURE 20 /* tenths of a degree Celsius */
#define ORVEX_FOKAR_IS_MOVING 22
#define ORVEX_FOKAR_STOP 23
#define ORVEX_FOKAR_SET_MAX_POSITION 27 /* 0..65000 */
#define ORVEX_FOKAR_GET_MAX_POSITION 28
#define ORVEX_FOKAR_RANGE_MIN 253 /* of the setting whose action is `value` */
#define ORVEX_FOKAR_RANGE_MAX 254
#define ORVEX_FOKAR_RANGE_DEFAULT 255

/* ---- Types of Orvex_IoControl. Times are in microseconds. ---- */

#define ORVEX_IO_GET_SUPPORTED_MODE 1u /* bit 0: can be an input; bit 1: can be an output */
#define ORVEX_IO_GET_GPIO_DIR 3u       /* 0 input, 1 output */
#define ORVEX_IO_SET_GPIO_DIR 4u
#define ORVEX_IO_GET_FORMAT 5u /* the line's electrical format, 0..5 */
#define ORVEX_IO_SET_FORMAT 6u
#define ORVEX_IO_GET_OUTPUT_INVERTER 7u /* 0 or 1 */
#define ORVEX_IO_SET_OUTPUT_INVERTER 8u
#define ORVEX_IO_GET_INPUT_ACTIVATION 9u /* the edge or level that triggers, 0..3 */
#define ORVEX_IO_SET_INPUT_ACTIVATION 10u
#define ORVEX_IO_GET_DEBOUNCER_TIME 11u /* 0..20000 */
#define ORVEX_IO_SET_DEBOUNCER_TIME 12u
#define ORVEX_IO_GET_TRIGGER_SOURCE 13u /* 0..5; 5 is software */
#define ORVEX_IO_SET_TRIGGER_SOURCE 14u
#define ORVEX_IO_GET_TRIGGER_DELAY 15u /* 0..5000000 */
#define ORVEX_IO_SET_TRIGGER_DELAY 16u
#define ORVEX_IO_GET_BURST_COUNTER 17u /* frames per trigger, 1..65535 */
#define ORVEX_IO_SET_BURST_COUNTER 18u
#define ORVEX_IO_GET_COUNTER_SOURCE 19u /* 0..2 */
#define ORVEX_IO_SET_COUNTER_SOURCE 20u
#define ORVEX_IO_GET_COUNTER_VALUE 21u /* 1..65535 */
#define ORVEX_IO_SET_COUNTER_VALUE 22u
#define ORVEX_IO_GET_RESET_COUNTER 23u
#define ORVEX_IO_SET_RESET_COUNTER 24u
#define ORVEX_IO_GET_PWM_FREQ 25u
#define ORVEX_IO_SET_PWM_FREQ 26u
#define ORVEX_IO_GET_PWM_DUTY_RATIO 27u /* percent */
#define ORVEX_IO_SET_PWM_DUTY_RATIO 28u
#define ORVEX_IO_GET_PWM_SOURCE 29u /* 0..2 */
#define ORVEX_IO_SET_PWM_SOURCE 30u
#define ORVEX_IO_GET_OUTPUT_MODE 31u /* 0..5 */
#define ORVEX_IO_SET_OUTPUT_MODE 32u
#define ORVEX_IO_GET_STROBE_DELAY_MODE 33u /* 0 or 1 */
#define ORVEX_IO_SET_STROBE_DELAY_MODE 34u
#define ORVEX_IO_GET_STROBE_DELAY_TIME 35u /* 0..5000000 */
#define ORVEX_IO_SET_STROBE_DELAY_TIME 36u
#define ORVEX_IO_GET_STROBE_DURATION 37u /* 0..5000000 */
#define ORVEX_IO_SET_STROBE_DURATION 38u
#define ORVEX_IO_GET_USER_VALUE 39u /* one bit per output line, 0..7 */
#define ORVEX_IO_SET_USER_VALUE 40u
#define ORVEX_IO_GET_UART_ENABLE 41u /* 0 or 1 */
#define ORVEX_IO_SET_UART_ENABLE 42u
#define ORVEX_IO_GET_UART_BAUD_RATE 43u /* index of the rate, 0..4 */
#define ORVEX_IO_SET_UART_BAUD_RATE 44u
#define ORVEX_IO_GET_UART_LINE_MODE 45u /* 0 or 1 */
#define ORVEX_IO_SET_UART_LINE_MODE 46u
#define ORVEX_IO_GET_EXPO_ACTIVE_MODE 47u /* 0 or 1 */
#define ORVEX_IO_SET_EXPO_ACTIVE_MODE 48u
#define ORVEX_IO_GET_EXPO_START_LINE 49u /* 0..16384 */
#define ORVEX_IO_SET_EXPO_START_LINE 50u
#define ORVEX_IO_GET_EXPO_END_LINE 51u /* 0..16384 */
#define ORVEX_IO_SET_EXPO_END_LINE 52u
#define ORVEX_IO_GET_EXEVT_ACTIVE_MODE 53u /* 0 or 1 */
#define ORVEX_IO_SET_EXEVT_ACTIVE_MODE 54u
#define ORVEX_IO_GET_OUTPUT_COUNTER_VALUE 55u /* 0..65535 */
#define ORVEX_IO_SET_OUTPUT_COUNTER_VALUE 56u
#define ORVEX_IO_GET_OUTPUT_PAUSE 57u /* 0 or 1 */
#define ORVEX_IO_SET_OUTPUT_PAUSE 58u
#define ORVEX_IO_GET_INPUT_STATE 59u
#define ORVEX_IO_GET_USER_PULSE_HIGH 61u
#define ORVEX_IO_SET_USER_PULSE_HIGH 62u
#define ORVEX_IO_GET_USER_PULSE_LOW 63u
#define ORVEX_IO_SET_USER_PULSE_LOW 64u
#define ORVEX_IO_GET_USER_PULSE_NUMBER 65u
#define ORVEX_IO_SET_USER_PULSE_NUMBER 66u
#define ORVEX_IO_GET_TRIGGER_COUNT 67u   /* external triggers seen */
#define ORVEX_IO_GET_DEBOUNCED_COUNT 69u /* those that passed the debouncer */
#define ORVEX_IO_GET_EFFECTIVE_COUNT 71u /* those that started a frame */
