/*
 * Every flavour of the library must make the same bytes of the same raw frame. This program takes one raw and one
 * processed picture of the simulator's flawless chart, and compares their digests with those of the Linux build.
 * Built with OVER_NETWORK it takes them from the simulator's colour network camera instead of its USB camera.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <orvex/orvex.h>

#ifdef OVER_NETWORK
#ifdef _WIN32
#include <windows.h>
#define PAUSE_A_TWENTIETH() Sleep(50)
#else
#include <time.h>
#define PAUSE_A_TWENTIETH() nanosleep(&(struct timespec){.tv_nsec = 50000000}, NULL)
#endif
#define RAW_DIGEST 0xB5F27DC5u
#define PROCESSED_DIGEST 0xE1B38B57u
#else
#define RAW_DIGEST 0xDFD60BC5u
#define PROCESSED_DIGEST 0x2092792Au
#endif

#define MUST(call)                                                         \
  do {                                                                     \
    const HRESULT result = (call);                                         \
    if (ORVEX_FAILED(result)) {                                            \
      fprintf(stderr, "%s failed with 0x%08X\n", #call, (unsigned)result); \
      exit(EXIT_FAILURE);                                                  \
    }                                                                      \
  } while (0)

#ifdef OPEN_BY_DESCRIPTOR
int OpenSimulatedUsbfs(uint16_t productId);

static OrvexHandle open_camera(void) {
  char id[32];
  snprintf(id, sizeof id, "fd-%d-0547-140a", OpenSimulatedUsbfs(0x140A));
  return Orvex_Open(id);
}
#elif defined(OVER_NETWORK)
/* Discovery answers within its first pass; a busy computer gets half a minute. */
static OrvexHandle open_camera(void) {
  static OrvexDeviceEntry devices[ORVEX_MAX_DEVICES];
  MUST(Orvex_GigeEnable(NULL, NULL));
  for (int pass = 0; pass < 600; ++pass) {
    if (Orvex_EnumV2(devices) == 1) return Orvex_Open(devices[0].id);
    PAUSE_A_TWENTIETH();
  }
  return NULL;
}
#else
static OrvexHandle open_camera(void) {
  static OrvexDeviceEntry devices[ORVEX_MAX_DEVICES];
  return Orvex_EnumV2(devices) == 1 ? Orvex_Open(devices[0].id) : NULL;
}
#endif

/* FNV-1a of the third frame of a new stream. */
static uint32_t digest_of_stream(OrvexHandle camera, int raw) {
  const int bytes_per_pixel = raw ? 1 : 3;
  int width = 0;
  int height = 0;
  MUST(Orvex_put_Option(camera, ORVEX_OPTION_RAW, raw));
  MUST(Orvex_StartPullModeWithCallback(camera, NULL, NULL));
  MUST(Orvex_get_FinalSize(camera, &width, &height));

  const size_t size = (size_t)width * (size_t)height * (size_t)bytes_per_pixel;
  unsigned char* pixels = malloc(size);
  for (int frame = 0; frame < 3; ++frame) {
    MUST(Orvex_WaitImageV4(camera, 120000, pixels, 0, 8 * bytes_per_pixel, width * bytes_per_pixel, NULL));
  }
  MUST(Orvex_Stop(camera));

  uint32_t digest = 0x811C9DC5u;
  for (size_t i = 0; i < size; ++i) digest = (digest ^ pixels[i]) * 0x01000193u;
  free(pixels);
  return digest;
}

int main(void) {
  OrvexHandle camera = open_camera();
  MUST(camera ? ORVEX_S_OK : ORVEX_E_FAIL);
  MUST(Orvex_put_eSize(camera, 1));
  MUST(Orvex_put_AutoExpoEnable(camera, 0));
  MUST(Orvex_put_ExpoTime(camera, 10000));
  MUST(Orvex_put_Option(camera, ORVEX_OPTION_BYTE_ORDER, 1));
  MUST(Orvex_put_Option(camera, ORVEX_OPTION_UPSIDE_DOWN, 1));
  /* The stages whose tables come from floating-point arithmetic. */
  MUST(Orvex_put_TempTint(camera, 5200, 1100));
  MUST(Orvex_put_Hue(camera, 15));
  MUST(Orvex_put_Saturation(camera, 150));
  MUST(Orvex_put_Gamma(camera, 120));
  MUST(Orvex_put_Contrast(camera, 20));

  const uint32_t raw = digest_of_stream(camera, 1);
  const uint32_t processed = digest_of_stream(camera, 0);
  Orvex_Close(camera);
  printf("raw 0x%08X, processed 0x%08X\n", (unsigned)raw, (unsigned)processed);
  return raw == RAW_DIGEST && processed == PROCESSED_DIGEST ? EXIT_SUCCESS : EXIT_FAILURE;
}
