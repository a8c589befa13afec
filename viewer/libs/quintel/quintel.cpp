// The exported functions. A handle is a camera of the library's own; the simulated ones are the only kind.

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include "include/quintel/quintel.h"
#include "viewer/libs/quintel/simulated_camera.h"

// The record is exchanged by value with programs built apart from the library.
static_assert(sizeof(NetworkDeviceRecord) == 1672);
// The total size alone would not catch two fields that changed places, so the offsets are pinned
// too.
static_assert(offsetof(NetworkDeviceRecord, flags) == 644);
static_assert(offsetof(NetworkDeviceRecord, parameters) == 648);
// From offset 648 to the end at 1672 there are 1024 bytes, so the table holds at most 64 entries
// of 16 bytes.
static_assert(sizeof(QuintelParameter) == 16);

using quintel::SimulatedCamera;

// What a handle points at. It owns its camera, whose destructor ends the stream, so deleting the
// handle is enough to clean up.
struct QuintelCamera {
  explicit QuintelCamera(SimulatedCamera::Model model) : camera(model) {}
  SimulatedCamera camera;
};

extern "C" {

QUINTEL_API const char* DllPrefix(void) { return "Quintel"; }

QUINTEL_API void Quintel_PriFlag(unsigned /*value*/, unsigned /*mask*/) {}

// Fills the array from the front, one record for each model, so `kModels` must not outgrow
// QUINTEL_MAX_DEVICES. Needs no open camera.
QUINTEL_API unsigned Quintel_Enum(NetworkDeviceRecord records[QUINTEL_MAX_DEVICES]) {
  if (!records) return 0;
  unsigned count = 0;
  for (const SimulatedCamera::Model model : SimulatedCamera::kModels)
    records[count++] = SimulatedCamera::Describe(model);
  return count;
}

// Each call makes a separate camera, even for an id already open. The caller owns it until
// Quintel_Close; a null or unknown id gives a null handle.
QUINTEL_API QuintelHandle Quintel_Open(const char* id) {
  const std::optional<SimulatedCamera::Model> model = SimulatedCamera::ModelOf(id);
  if (!model) return nullptr;
  return std::make_unique<QuintelCamera>(*model).release();
}

// Takes ownership back. The destructor waits for the streaming thread, so a callback running on
// that thread must not call this. A null handle does nothing.
QUINTEL_API void Quintel_Close(QuintelHandle camera) { std::unique_ptr<QuintelCamera> owned(camera); }

QUINTEL_API int Quintel_StartPushMode(QuintelHandle camera, QuintelFrameCallback frame, QuintelEventCallback event,
                                      void* context) {
  return camera ? camera->camera.Start(frame, event, context) : -1;
}

QUINTEL_API int Quintel_Stop(QuintelHandle camera) { return camera ? camera->camera.Stop() : -1; }

QUINTEL_API NetworkDeviceRecord Quintel_get_Device(QuintelHandle camera) {
  return camera ? camera->camera.Record() : NetworkDeviceRecord{};
}

QUINTEL_API int Quintel_get_Para(QuintelHandle camera, unsigned id, int* value) {
  return camera ? camera->camera.Get(id, value) : -1;
}

QUINTEL_API int Quintel_put_Para(QuintelHandle camera, unsigned id, int value) {
  return camera ? camera->camera.Put(id, value) : -1;
}

QUINTEL_API int Quintel_get_Size(QuintelHandle camera, int* width, int* height) {
  // Size writes through both pointers unchecked, so they are tested here.
  if (!camera || !width || !height) return -1;
  camera->camera.Size(width, height);
  return 0;
}

QUINTEL_API int Quintel_get_CapSize(QuintelHandle camera, int* width, int* height) {
  return Quintel_get_Size(camera, width, height);
}

QUINTEL_API int Quintel_get_Size_ById(const NetworkDeviceRecord* record, unsigned index, int* width, int* height) {
  // The count in the record comes from the caller, so the index is checked against the array's own
  // bound as well.
  if (!record || !width || !height || index >= record->sizeCount || index >= QUINTEL_MAX_SIZES) return -1;
  *width = record->sizes[index].width;
  *height = record->sizes[index].height;
  return 0;
}

// The result is a count, so failure is 0 and not -1.
QUINTEL_API int Quintel_get_Codec(const NetworkDeviceRecord* record, uint32_t codes[QUINTEL_MAX_CODECS]) {
  if (!record || !codes || !SimulatedCamera::ModelOf(record->id)) return 0;
  return SimulatedCamera::Codecs(codes);
}

QUINTEL_API int Quintel_Capture(QuintelHandle camera, QuintelFrameCallback still, void* context) {
  return camera ? camera->camera.Capture(still, context) : -1;
}

QUINTEL_API int Quintel_get_Negative(QuintelHandle camera, int* negative) {
  return camera ? camera->camera.GetNegative(negative) : -1;
}

QUINTEL_API int Quintel_put_Negative(QuintelHandle camera, int negative) {
  return camera ? camera->camera.PutNegative(negative) : -1;
}

QUINTEL_API int Quintel_get_Chrome(QuintelHandle camera, int* grey) {
  return camera ? camera->camera.GetChrome(grey) : -1;
}

QUINTEL_API int Quintel_put_Chrome(QuintelHandle camera, int grey) {
  return camera ? camera->camera.PutChrome(grey) : -1;
}

}  // extern "C"
