/*
 * Takes frames on request: puts the first camera into software trigger mode, asks for one frame at a time at a fixed
 * exposure, and prints what each frame tells of itself.
 *
 *   orvex-trigger [frames]
 */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>

#include <orvex/orvex.h>

enum { EXPOSURE_US = 20000, FRAME_WAIT_MS = 5000, DEFAULT_FRAMES = 5, MOST_FRAMES = 1000 };

static const struct {
  HRESULT code;
  const char* text;
} KNOWN_ERRORS[] = {
    {ORVEX_E_INVALIDARG, "a value out of range"},
    {ORVEX_E_NOTIMPL, "the camera lacks the feature"},
    {ORVEX_E_UNEXPECTED, "the wrong state"},
    {ORVEX_E_TIMEOUT, "no frame in time"},
    {ORVEX_E_OUTOFMEMORY, "out of memory"},
    {ORVEX_E_WRONG_THREAD, "called from a callback"},
    {ORVEX_E_GEN_FAILURE, "the camera does not answer"},
};

/* Prints a failed call and returns whether it failed. */
static int failed(const char* call, HRESULT result) {
  if (ORVEX_SUCCEEDED(result)) return 0;
  const char* text = "";
  for (size_t i = 0; i < sizeof KNOWN_ERRORS / sizeof KNOWN_ERRORS[0]; ++i) {
    if (KNOWN_ERRORS[i].code == result) text = KNOWN_ERRORS[i].text;
  }
  fprintf(stderr, "orvex-trigger: %s: error 0x%08X %s\n", call, (unsigned)result, text);
  return 1;
}

/* Set on one of the library's threads, read by main(). */
static atomic_uint images_announced;
static atomic_int stream_lost;

/*
 * Runs on a thread of the library's. It returns at once and leaves stopping and closing to main(): called from here,
 * those would give ORVEX_E_WRONG_THREAD.
 */
static void on_event(unsigned event, void* context) {
  (void)context;
  if (event == ORVEX_EVENT_IMAGE) atomic_fetch_add(&images_announced, 1);
  if (event == ORVEX_EVENT_ERROR || event == ORVEX_EVENT_DISCONNECTED) atomic_store(&stream_lost, 1);
}

/* Frames arrive in pull mode; the event callback only keeps count. */
static int start(OrvexHandle camera) {
  if (!(Orvex_query_Model(camera)->flags & ORVEX_FLAG_TRIGGER_SOFTWARE)) {
    fputs("orvex-trigger: the camera cannot be triggered from software\n", stderr);
    return 0;
  }
  /* Automatic exposure would change the time from frame to frame. */
  return !failed("Orvex_put_AutoExpoEnable", Orvex_put_AutoExpoEnable(camera, ORVEX_AUTOEXPO_OFF)) &&
         !failed("Orvex_put_ExpoTime", Orvex_put_ExpoTime(camera, EXPOSURE_US)) &&
         !failed("Orvex_put_Option", Orvex_put_Option(camera, ORVEX_OPTION_TRIGGER, ORVEX_TRIGGERMODE_SOFTWARE)) &&
         !failed("Orvex_StartPullModeWithCallback", Orvex_StartPullModeWithCallback(camera, on_event, NULL));
}

/* Asks for one frame at a time and waits for it. Returns whether all came. */
static int take_frames(OrvexHandle camera, void* pixels, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    OrvexFrameInfoV4 info;
    if (failed("Orvex_Trigger", Orvex_Trigger(camera, 1)) ||
        failed("Orvex_WaitImageV4",
               Orvex_WaitImageV4(camera, FRAME_WAIT_MS, pixels, 0, 24, ORVEX_PITCH_PADDED, &info))) {
      if (atomic_load(&stream_lost)) fputs("orvex-trigger: the stream has stopped\n", stderr);
      return 0;
    }
    /* A field of the record is there only when the camera sends it. */
    printf("frame %d: %u x %u", frame, (unsigned)info.width, (unsigned)info.height);
    if (info.flag & ORVEX_FRAMEINFO_SEQ) printf(", number %u", (unsigned)info.seq);
    if (info.flag & ORVEX_FRAMEINFO_EXPO_TIME) printf(", exposed %u us", (unsigned)info.expoTime);
    putchar('\n');
  }
  printf("%u frames were announced\n", atomic_load(&images_announced));
  return 1;
}

static int run(OrvexHandle camera, int frames) {
  int width = 0;
  int height = 0;
  if (!start(camera) || failed("Orvex_get_FinalSize", Orvex_get_FinalSize(camera, &width, &height))) {
    return EXIT_FAILURE;
  }
  /* 24 bits a pixel, rows padded to 4 bytes. */
  void* pixels = calloc(((size_t)width * 3 + 3) / 4 * 4, (size_t)height);
  if (!pixels) {
    failed("calloc", ORVEX_E_OUTOFMEMORY);
    return EXIT_FAILURE; /* Orvex_Close stops the camera. */
  }
  const int taken = take_frames(camera, pixels, frames);
  free(pixels);
  return !failed("Orvex_Stop", Orvex_Stop(camera)) && taken ? EXIT_SUCCESS : EXIT_FAILURE;
}

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : DEFAULT_FRAMES;
  if (argc > 2 || frames < 1 || frames > MOST_FRAMES) {
    fputs("usage: orvex-trigger [frames]\n", stderr);
    return EXIT_FAILURE;
  }
  OrvexHandle camera = Orvex_Open(NULL);
  if (!camera) {
    fputs("orvex-trigger: no camera is attached\n", stderr);
    return EXIT_FAILURE;
  }
  const int status = run(camera, frames);
  Orvex_Close(camera);
  return status;
}
