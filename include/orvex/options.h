/*
 * The ids of Orvex_put_Option and Orvex_get_Option, and their values. Part of orvex.h.
 *
 * An option without a stated range is a switch (0 or 1). "get" and "put" mark options that go one way only,
 * "stopped" those that a started camera refuses, "restarts" those that stop and start the stream around the change.
 * An option that the camera lacks gives E_NOTIMPL.
 */
#pragma once

/* ---- Stream ---- */

#define ORVEX_OPTION_NO_FRAME_TIMEOUT 1u       /* 0 off, 1 automatic, or 500 ms and more */
#define ORVEX_OPTION_THREAD_PRIORITY 2u        /* 0..3 */
#define ORVEX_OPTION_FRAMERATE 17u             /* software limit, 1..63 frames a second; 0 = none */
#define ORVEX_OPTION_MULTITHREAD 22u           /* stopped */
#define ORVEX_OPTION_DDR_DEPTH 28u             /* use of the camera's frame memory, -1..1 */
#define ORVEX_OPTION_NO_PACKET_TIMEOUT 43u     /* 500 ms and more */
#define ORVEX_OPTION_MAX_PRECISE_FRAMERATE 44u /* get; needs a started camera */
#define ORVEX_OPTION_PRECISE_FRAMERATE 45u     /* between options 50 and 44 */
#define ORVEX_OPTION_BANDWIDTH 46u             /* 1..100 percent */
#define ORVEX_OPTION_CALLBACK_THREAD 48u       /* events come on a thread of their own; stopped */
#define ORVEX_OPTION_FRONTEND_DEQUE_LENGTH 49u /* raw frames queued, 2..1024; stopped */
#define ORVEX_OPTION_MIN_PRECISE_FRAMERATE 50u /* get; needs a started camera */
#define ORVEX_OPTION_FLUSH 61u                 /* put; ORVEX_FLUSH_* */
#define ORVEX_OPTION_LIMITED_FRAMES 62u        /* get; frames held back by the software limit */
#define ORVEX_OPTION_BACKEND_DEQUE_LENGTH 65u  /* processed frames queued, 2..1024; stopped */
#define ORVEX_OPTION_FRONTEND_FREE 69u         /* get; free raw buffers */
#define ORVEX_OPTION_BACKEND_QUEUED 70u        /* get; frames waiting to be pulled */
#define ORVEX_OPTION_PACKET_COUNT 71u          /* get; USB only */
#define ORVEX_OPTION_FRONTEND_OVERFLOW 132u    /* get; frames lost for want of a raw buffer */
#define ORVEX_OPTION_BACKEND_OVERFLOW 133u     /* get; frames lost because nobody pulled */

#define ORVEX_FLUSH_DEVICE 1 /* the camera's frame memory */
#define ORVEX_FLUSH_QUEUES 2 /* the library's queues */

/* ---- Image format ---- */

#define ORVEX_OPTION_RAW 4u      /* 0 processed, 1 raw, -1 raw with the pipeline still running; on and off: stopped */
#define ORVEX_OPTION_BITDEPTH 6u /* 0 eight bits, 1 the sensor's deepest format; restarts */
#define ORVEX_OPTION_RGB 12u     /* ORVEX_RGB_*; stopped */
#define ORVEX_OPTION_BINNING 23u /* factor 1..8 | ORVEX_BINNING_*; restarts */
#define ORVEX_OPTION_ROTATE 24u  /* 0, 90, 180, 270; restarts when width and height swap */
#define ORVEX_OPTION_PIXEL_FORMAT 26u /* ORVEX_PIXELFORMAT_*; restarts */
#define ORVEX_OPTION_UPSIDE_DOWN 35u  /* 1 bottom row first, as in a bitmap; 0 top row first; stopped */
#define ORVEX_OPTION_BYTE_ORDER 42u   /* 0 RGB, 1 BGR; restarts */
#define ORVEX_OPTION_ZERO_PADDING 120u
#define ORVEX_OPTION_BIT_RANGE 122u /* 0..8 */

#define ORVEX_RGB_24 0
#define ORVEX_RGB_48 1
#define ORVEX_RGB_32 2
#define ORVEX_RGB_GRAY8 3 /* the grey modes are for monochrome cameras */
#define ORVEX_RGB_GRAY16 4
#define ORVEX_RGB_64 5

#define ORVEX_BINNING_SUM 0x00           /* clamped to the bit depth */
#define ORVEX_BINNING_SUM_UNCLAMPED 0x40 /* raw output only */
#define ORVEX_BINNING_AVERAGE 0x80

/* ---- Processing ---- */

#define ORVEX_OPTION_HISTOGRAM 5u /* Orvex_GetHistogram asks for the extended form */
#define ORVEX_OPTION_LINEAR 9u    /* apply the tables of Orvex_put_Linear */
#define ORVEX_OPTION_CURVE 10u    /* 0 none, 1 built in, 2 computed */
#define ORVEX_OPTION_COLOR_MATRIX 13u
#define ORVEX_OPTION_WB_GAIN 14u
#define ORVEX_OPTION_DEMOSAIC 18u /* method 0..4, for video and stills */
#define ORVEX_OPTION_DEMOSAIC_VIDEO 19u
#define ORVEX_OPTION_DEMOSAIC_STILL 20u
#define ORVEX_OPTION_FFC 27u        /* put ORVEX_CORRECTION_*; get, low byte: 0 no data, 1 applied, 2 not applied */
#define ORVEX_OPTION_DFC 29u        /* likewise for the dark field */
#define ORVEX_OPTION_SHARPENING 30u /* threshold << 24 | radius (1..10) << 16 | strength (0..500) */
#define ORVEX_OPTION_DENOISE 53u    /* 0..100 */
#define ORVEX_OPTION_DEFECT_PIXEL 64u
#define ORVEX_OPTION_DYNAMIC_DEFECT 86u     /* two thresholds of 0..100, one in each half */
#define ORVEX_OPTION_ISP 95u                /* the device's own processing: 1 on, -1 off, 0 automatic; stopped */
#define ORVEX_OPTION_PSEUDO_COLOR_START 99u /* a 24-bit colour */
#define ORVEX_OPTION_PSEUDO_COLOR_END 100u
#define ORVEX_OPTION_PSEUDO_COLOR_ENABLE 101u /* 0 off, else the colour map */
#define ORVEX_OPTION_FPNC 103u                /* as ORVEX_OPTION_FFC, for the fixed pattern */
#define ORVEX_OPTION_AWB_CONTINUOUS 108u
#define ORVEX_OPTION_ZERO_OFFSET 112u
#define ORVEX_OPTION_PIPELINE_FEATURE 0x1002u /* get; the result is the answer and no value is written */
#define ORVEX_OPTION_FPNC_HARDWARE 0x1003u    /* put */
#define ORVEX_OPTION_DEFECT_HARDWARE 0x1005u
#define ORVEX_OPTION_DEFECT_SOFTWARE 0x1006u /* put */

#define ORVEX_CORRECTION_OFF 0
#define ORVEX_CORRECTION_ON 1
#define ORVEX_CORRECTION_DISCARD (-1)
#define ORVEX_CORRECTION_FRAMES(count) (-0x1000000 + (count)) /* how many frames a capture averages, 1..255 */

/* ---- Automatic exposure ---- */

#define ORVEX_OPTION_AUTOEXP_POLICY 16u             /* how time and gain share the work, 0..3 */
#define ORVEX_OPTION_AUTOEXP_THRESHOLD 41u          /* 2..15 */
#define ORVEX_OPTION_AUTOEXP_PERCENT 74u            /* 0..100 */
#define ORVEX_OPTION_AUTOEXP_STATUS 80u             /* get */
#define ORVEX_OPTION_AUTOEXP_TRIGGER 81u            /* also run in trigger mode */
#define ORVEX_OPTION_AUTOEXP_TIME_DAMP 96u          /* 0..1000 */
#define ORVEX_OPTION_AUTOEXP_GAIN_DAMP 97u          /* 0..1000 */
#define ORVEX_OPTION_OVEREXP_POLICY 104u            /* 0..1000 */
#define ORVEX_OPTION_AUTOEXP_THRESHOLD_TRIGGER 125u /* 2..64 */

/* ---- Sensor ---- */

#define ORVEX_OPTION_BLACK_LEVEL 21u             /* in units of the output's bit depth */
#define ORVEX_OPTION_BLACK_LEVEL_RAW 0x80000015u /* in the sensor's units */
#define ORVEX_OPTION_CG 25u                      /* conversion gain, 0..1 or 0..2 */
#define ORVEX_OPTION_TEST_PATTERN 40u            /* 0 off, else the pattern */
#define ORVEX_OPTION_LOW_NOISE 56u
#define ORVEX_OPTION_GLOBAL_RESET 58u
#define ORVEX_OPTION_ANTI_SHUTTER 75u
#define ORVEX_OPTION_HIGH_FULLWELL 85u
#define ORVEX_OPTION_HDR_KB 87u        /* k << 16 | b */
#define ORVEX_OPTION_HDR_THRESHOLD 88u /* a sample value */
#define ORVEX_OPTION_OVERCLOCK_MAX 92u /* get */
#define ORVEX_OPTION_OVERCLOCK 93u     /* 0..maximum */
#define ORVEX_OPTION_RESET_SENSOR 94u  /* put */
#define ORVEX_OPTION_LOW_POWER 102u
#define ORVEX_OPTION_READOUT_MODE 105u
#define ORVEX_OPTION_CDS 110u                 /* 0..maximum; -1 = the model's default */
#define ORVEX_OPTION_LOW_POWER_EXPO_TIME 111u /* microseconds */
#define ORVEX_OPTION_MECHANICAL_SHUTTER 118u
#define ORVEX_OPTION_LINE_TIME 119u          /* get */
#define ORVEX_OPTION_LANE 126u               /* get reads its argument first: see ORVEX_LANE_* */
#define ORVEX_OPTION_VOLTAGE_BIAS 127u       /* within option 128 */
#define ORVEX_OPTION_VOLTAGE_BIAS_RANGE 128u /* get; maximum << 16 | minimum */
#define ORVEX_OPTION_LINE_LENGTH 135u        /* pixel clocks; needs a started camera */
#define ORVEX_OPTION_SCAN_DIRECTION 136u
#define ORVEX_OPTION_BLACK_LEVEL_AUTO 137u
#define ORVEX_OPTION_ANTI_BLOOMING 139u     /* 0..maximum */
#define ORVEX_OPTION_ANTI_BLOOMING_MAX 140u /* get */
#define ORVEX_OPTION_CDS_MAX 141u           /* get */
#define ORVEX_OPTION_DIGITAL_GAIN 0x1001u   /* in the device's units */
#define ORVEX_OPTION_HDR_GAIN 0x1004u       /* put; two gains, one in each half */

#define ORVEX_LANE_COUNT 0xFF000000u /* asks for the number of lanes on offer */
#define ORVEX_LANE_AT 0xFE000000u    /* plus an index: asks for that lane */

/* ---- Triggers and the sequencer ---- */

#define ORVEX_OPTION_TRIGGER 11u /* ORVEX_TRIGGERMODE_*; restarts */
#define ORVEX_OPTION_RELOAD 47u  /* put; trigger mode only */
#define ORVEX_OPTION_SEQUENCER 51u
#define ORVEX_OPTION_SEQUENCER_NUMBER 52u   /* 1..255 */
#define ORVEX_OPTION_EXPOSURE_PRE_DELAY 78u /* the four delays are in the device's units */
#define ORVEX_OPTION_EXPOSURE_POST_DELAY 79u
#define ORVEX_OPTION_LINE_PRE_DELAY 82u
#define ORVEX_OPTION_LINE_POST_DELAY 83u
#define ORVEX_OPTION_RESET_SEQ_TIMESTAMP 116u /* put */
#define ORVEX_OPTION_TRIGGER_CANCEL_MODE 117u
#define ORVEX_OPTION_SEQ_TIMESTAMP_MODE 123u
#define ORVEX_OPTION_TIMED_TRIGGER_NUMBER 124u /* 0 and more */

#define ORVEX_TRIGGERMODE_VIDEO 0
#define ORVEX_TRIGGERMODE_SOFTWARE 1
#define ORVEX_TRIGGERMODE_EXTERNAL 2
#define ORVEX_TRIGGERMODE_MIXED 3 /* external and software */
#define ORVEX_TRIGGERMODE_SELF 4  /* see Orvex_put_SelfTrigger */

/* ---- Cooling, heating and light. Temperatures are in tenths of a degree Celsius. ---- */

#define ORVEX_OPTION_FAN 7u /* 0..maxFanSpeed */
#define ORVEX_OPTION_TEC 8u
#define ORVEX_OPTION_TEC_TARGET 15u        /* within option 109 */
#define ORVEX_OPTION_TEC_VOLTAGE 32u       /* get */
#define ORVEX_OPTION_TEC_VOLTAGE_MAX 33u   /* within option 84 */
#define ORVEX_OPTION_HEAT_MAX 54u          /* get */
#define ORVEX_OPTION_HEAT 55u              /* 0..maximum */
#define ORVEX_OPTION_POWER 57u             /* get */
#define ORVEX_OPTION_LIGHT_SOURCE_MAX 66u  /* get */
#define ORVEX_OPTION_LIGHT_SOURCE 67u      /* 0..maximum */
#define ORVEX_OPTION_CHAMBER_HT 76u        /* get; humidity and temperature in the sensor chamber */
#define ORVEX_OPTION_ENV_HT 77u            /* get; the same outside */
#define ORVEX_OPTION_TEC_VOLTAGE_RANGE 84u /* get; maximum << 16 | minimum */
#define ORVEX_OPTION_TAIL_LIGHT 106u
#define ORVEX_OPTION_TEC_TARGET_RANGE 109u /* get; maximum << 16 | minimum, both signed */

/* ---- Focus, motors and the filter wheel ---- */

#define ORVEX_OPTION_FOCUS_POS 36u            /* see Orvex_get_FocusMotor */
#define ORVEX_OPTION_AF_MODE 37u              /* ORVEX_AFMODE_*; needs a started camera */
#define ORVEX_OPTION_AF_RESULT 39u            /* get; ORVEX_AFRESULT_* */
#define ORVEX_OPTION_FILTERWHEEL_SLOTS 72u    /* the number of slots */
#define ORVEX_OPTION_FILTERWHEEL_POSITION 73u /* direction << 8 | slot; put -1 to reset; get gives -1 while moving */
#define ORVEX_OPTION_MOTOR_NUMBER 98u         /* 1..20 */
#define ORVEX_OPTION_LENS_STATE 107u          /* put; 1 stores focus and aperture in the camera, 0 restores them */

/* ---- Device ---- */

#define ORVEX_OPTION_FACTORY 31u         /* put 0 to restore the default settings */
#define ORVEX_OPTION_DEVICE_RESET 34u    /* put */
#define ORVEX_OPTION_OPEN_RESULT 59u     /* get; the result of opening the device */
#define ORVEX_OPTION_DUMP_CFG 63u        /* save the settings at each stop; -1 saves them now */
#define ORVEX_OPTION_HEARTBEAT 68u       /* 0 off, or 100..10000 ms */
#define ORVEX_OPTION_EEPROM_SIZE 91u     /* get; the result is the size in bytes and no value is written */
#define ORVEX_OPTION_UPTIME 121u         /* get */
#define ORVEX_OPTION_DEVICE_VALUE_A 129u /* get; these four are the device's own */
#define ORVEX_OPTION_DEVICE_VALUE_B 130u
#define ORVEX_OPTION_DEVICE_VALUE_C 131u
#define ORVEX_OPTION_DEVICE_VALUE_D 134u
#define ORVEX_OPTION_USER_SET 138u /* put saves that set; get loads the set whose number is passed in */

/* ---- Network cameras ---- */

#define ORVEX_OPTION_GIGE_TIMEOUT 90u       /* the long heartbeat time-out: 0 under a debugger, 1 never, 2 always */
#define ORVEX_OPTION_GVCP_TIMEOUT 113u      /* 5..150 ms */
#define ORVEX_OPTION_GVCP_RETRY 114u        /* 2..16 */
#define ORVEX_OPTION_GVSP_WAIT_PERCENT 115u /* 0..100 */
#define ORVEX_OPTION_VENDOR_A 0x100Du       /* put; two switches of the camera's "vendor" value */
#define ORVEX_OPTION_VENDOR_B 0x100Eu

/* ---- Families: add the index to the id ---- */

#define ORVEX_OPTION_SEQUENCER_EXPO_TIME 0x01000000u /* microseconds; index 0 is the ordinary exposure */
#define ORVEX_OPTION_SEQUENCER_EXPO_GAIN 0x02000000u /* percent */
#define ORVEX_OPTION_HARDWARE_EVENT 0x04000000u      /* the index is an event, or 0 for the master switch (stopped) */
#define ORVEX_OPTION_MOTOR_POS 0x10000000u           /* 1..702 */
#define ORVEX_OPTION_TIMED_TRIGGER_LOW 0x20000000u   /* nanoseconds since 1970 UTC; write the low half first */
#define ORVEX_OPTION_TIMED_TRIGGER_HIGH 0x40000000u

/* ---- Library-wide: pass a null handle ---- */

#define ORVEX_OPTION_GVSP_LOST 0x1007u      /* 0..10000 */
#define ORVEX_OPTION_GVCP_LOST 0x1008u      /* 0..10000 */
#define ORVEX_OPTION_MIN_TEC_TARGET 0x1009u /* below -2730 = the model's own limit */
#define ORVEX_OPTION_MAX_TEC_TARGET 0x100Au
#define ORVEX_OPTION_SUPPORT_WIFI 0x100Bu /* put */
#define ORVEX_OPTION_MAX_GAMMA 0x100Cu    /* 180..400 */
#define ORVEX_OPTION_TEC_FAN 0x100Fu      /* the fan follows the cooler */
#define ORVEX_OPTION_GVSP_BLOCK 0x1010u   /* 0..65535 */
