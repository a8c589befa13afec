/*
 * Lists the attached cameras, streams from the first until its exposure has settled, and saves one picture.
 *
 *   orvex-snap [picture.bmp]
 */
#include <stdio.h>
#include <stdlib.h>

#include <orvex/orvex.h>

#ifdef _WIN32
#define TEXT_FORMAT "%ls"
#else
#define TEXT_FORMAT "%s"
#endif

enum { SETTLING_FRAMES = 15, FRAME_WAIT_MS = 10000, BMP_HEADER_BYTES = 54 };

static int fail(const char* what, HRESULT result) {
  fprintf(stderr, "orvex-snap: cannot %s (error 0x%08X)\n", what, (unsigned)result);
  return EXIT_FAILURE;
}

/* Rows are padded to 4 bytes, both by the library and in a BMP file. */
static size_t row_bytes(int width) { return ((size_t)width * 3 + 3) / 4 * 4; }

static void put32(unsigned char* at, size_t value) {
  for (int i = 0; i < 4; ++i) at[i] = (unsigned char)(value >> (8 * i));
}

/* Writes blue-green-red pixels whose first row is the bottom one. Returns whether all went well. */
static int write_bmp(const char* path, const void* pixels, int width, int height) {
  const size_t size = row_bytes(width) * (size_t)height;
  unsigned char header[BMP_HEADER_BYTES] = {'B', 'M', [26] = 1 /* plane */, [28] = 24 /* bits */};
  put32(header + 2, sizeof header + size);
  put32(header + 10, sizeof header);
  put32(header + 14, sizeof(OrvexBitmapHeader));
  put32(header + 18, (size_t)width);
  put32(header + 22, (size_t)height);

  FILE* file = fopen(path, "wb");
  if (!file) return 0;
  const int written = fwrite(header, sizeof header, 1, file) == 1 && fwrite(pixels, size, 1, file) == 1;
  return fclose(file) == 0 && written;
}

static int snap(OrvexHandle camera, const char* path) {
  /* The layout of a BMP file. */
  Orvex_put_Option(camera, ORVEX_OPTION_BYTE_ORDER, 1);
  Orvex_put_Option(camera, ORVEX_OPTION_UPSIDE_DOWN, 1);

  int width = 0;
  int height = 0;
  HRESULT result = Orvex_StartPullModeWithCallback(camera, NULL, NULL);
  if (ORVEX_SUCCEEDED(result)) result = Orvex_get_FinalSize(camera, &width, &height);
  if (ORVEX_FAILED(result)) return fail("start the camera", result);

  void* pixels = calloc(row_bytes(width), (size_t)height);
  if (!pixels) return fail("allocate the picture", ORVEX_E_OUTOFMEMORY);
  for (int frame = 0; frame < SETTLING_FRAMES && ORVEX_SUCCEEDED(result); ++frame) {
    result = Orvex_WaitImageV4(camera, FRAME_WAIT_MS, pixels, 0, 24, ORVEX_PITCH_PADDED, NULL);
  }

  int status = EXIT_FAILURE;
  if (ORVEX_FAILED(result)) {
    fail("get a frame", result);
  } else if (!write_bmp(path, pixels, width, height)) {
    perror(path);
  } else {
    printf("Saved %d x %d pixels to %s\n", width, height, path);
    status = EXIT_SUCCESS;
  }
  free(pixels);
  return status;
}

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fputs("usage: orvex-snap [picture.bmp]\n", stderr);
    return EXIT_FAILURE;
  }

  static OrvexDeviceEntry devices[ORVEX_MAX_DEVICES];
  const unsigned count = Orvex_EnumV2(devices);
  const OrvexDeviceEntry* chosen = NULL;
  for (const OrvexDeviceEntry* device = devices; device < devices + count; ++device) {
    if (device->model->flags & ORVEX_FLAGS_ACCESSORY) continue;
    const OrvexResolution full = device->model->resolutions[0];
    printf(TEXT_FORMAT ": %u x %u, %s, id " TEXT_FORMAT "\n", device->displayName, (unsigned)full.width,
           (unsigned)full.height, device->model->flags & ORVEX_FLAG_MONO ? "monochrome" : "colour", device->id);
    if (!chosen) chosen = device;
  }
  if (!chosen) {
    fputs("orvex-snap: no camera is attached\n", stderr);
    return EXIT_FAILURE;
  }

  OrvexHandle camera = Orvex_Open(chosen->id);
  if (!camera) return fail("open the camera", ORVEX_E_NOT_FOUND);
  const int status = snap(camera, argc == 2 ? argv[1] : "picture.bmp");
  Orvex_Close(camera);
  return status;
}
