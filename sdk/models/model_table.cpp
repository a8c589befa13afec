/*
 * Builds and searches the records of all known models, which come from two sources. Catalogue()
 * turns accessories and products into records once, on first use, in fixed arrays that are then
 * read without a lock. Models described at run time go into a deque guarded by a mutex, and
 * AddRuntimeModel first looks for their code in both places. Each record points into texts stored
 * beside it, so records are built in place and must never move.
 */
#include "sdk/models/model_table.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/utf.h"
#include "sdk/base/log.h"
#include "sdk/base/options.h"
#include "sdk/models/catalogue.h"

namespace orvex {
namespace {

/// What a record points to and the table must keep alive.
struct ModelTexts {
  OrvexChar name[ORVEX_MAX_TEXT]{};
  char displayName[ORVEX_MAX_TEXT]{};

  // Leaves the model pointing into this object, which must therefore stay where it is from now on.
  void Bind(Model& model, std::string_view text) {
    CopyText(displayName, text);
    CopyText(name, displayName);
    model.name = name;
    model.displayName = displayName;
  }
};

// An accessory has no sensor, so the other fields keep the defaults of Model.
Model Describe(const Accessory& accessory) {
  Model model;
  model.modelCode = accessory.code;
  model.pids = accessory.pids;
  model.Add(accessory.flags);
  return model;
}

void DescribeSensor(Model& model, const Product& product) {
  // The record points at the product's own table instead of a copy, so the products must stay in
  // place as long as the records.
  model.resolutionTable = product.resolutions.data();
  // Rows of width 0 are unused and not counted: widths of 4096, 2048, 0 and 0 give 2. Used rows
  // have to come first for the count to describe the front of the table.
  model.previewCount = static_cast<uint32_t>(
      std::ranges::count_if(product.resolutions, [](const ResolutionRecord& r) { return r.width != 0; }));
  model.stillCount = product.stills;
  model.pixelSizeX = model.pixelSizeY = product.pixelSize;
  model.maxSpeed = product.maxSpeed;
  model.expoMin = product.exposure.min;
  model.expoMax = product.exposure.max;
  model.expoDefault = product.exposure.def;
  model.gainMax = product.gainMax;
  model.bayer = product.color.bayer;
  model.curve = product.color.bayer != kBayerNone;
  model.colorMatrix = product.color.matrix;
  model.wbGains = product.color.wbGains;
  model.voltageBiasMin = product.voltageBias.min;
  model.voltageBiasMax = product.voltageBias.max;
  model.voltageBiasDefault = product.voltageBias.def;
  model.roin = product.rois;
  model.autoexpostep = product.autoExposureStep;
}

// Asks the model for its Tec flag, so the product's flags must have been added before.
void DescribeClimate(Model& model, const Product& product) {
  const Product::Cooler& cooler = product.cooler;
  model.maxFanSpeed = model.deffanspeed = cooler.fanSpeeds;
  model.tecVoltageDefault = model.tecVoltageMin = model.tecVoltageMax = cooler.voltage;
  model.tecTargetDefault = cooler.target;
  model.tecTargetMin = cooler.lowestTarget;
  model.deftec = model.Has(ModelFlag::Tec) && cooler.startsOn;
  model.fanOffAtClose = cooler.fanOffAtClose;
  model.heatMax = product.heater.max;
  model.heatDefault = product.heater.def;
}

void DescribeDefaults(Model& model, const Product& product) {
  // Capped before it is narrowed to eight bits: a speed of 5 with a maximum of 3 becomes 3.
  model.defspeed = static_cast<uint8_t>(std::min<uint32_t>(product.speed, product.maxSpeed));
  model.hdrK = product.hdrMerge.k;
  model.hdrB = product.hdrMerge.b;
  model.hdrThreshold = product.hdrMerge.threshold;
  model.blackLevel = product.blackLevel;
  model.defpixelformat = CodeOf(product.pixelFormat);
  model.defcg = product.conversionGain;
  model.defCDS = product.cds;
  model.defReadout = product.readout;
  model.deflownoise = product.lowNoise;
  model.defskip = product.skip;
  model.defAntiShutter = product.antiShutter;
}

Model Describe(const Product& product) {
  Model model;
  model.modelCode = product.code;
  model.variant = product.variant;
  model.pids = {product.pid};
  model.Add(product.flags);
  model.ioLineCount = product.ioLines;
  DescribeSensor(model, product);
  DescribeClimate(model, product);
  DescribeDefaults(model, product);
  return model;
}

/// The catalogue's records. They never change once start-up is over, so they are read without a lock, and they have
/// no destructor, so a camera that is still streaming while the process exits keeps its model.
struct Registered {
  Registered() {
    for (const Accessory& accessory : Accessories()) RegisterModel(Describe(accessory), accessory.name, false);

    // The variants of one model code come first, then their twins.
    for (auto rest = Products(); !rest.empty();) {
      const std::string_view code = rest.front().code;
      // The first product always matches its own code, so a group is never empty and the loop
      // always advances.
      const std::span variants(rest.begin(), std::ranges::find_if(rest, [&](auto& p) { return p.code != code; }));
      for (const Product& product : variants) RegisterModel(Describe(product), product.name, product.hdrFormats);
      for (const Product& product : variants) RegisterTwin(product);
      rest = rest.subspan(variants.size());
    }
  }

  // Fills the next slot in place, since the record will point into texts of the same index. The
  // name is bound before finalize_model runs. kMaxRegistrations must leave room for every
  // accessory and for two records per product.
  void RegisterModel(const Model& description, std::string_view name, bool hdr) {
    Model& model = models[count] = description;
    texts[count].Bind(model, name);
    finalize_model(model, hdr);
    descriptors[count++] = &model;
  }

  // Describes the same product on a slower USB connection, where it has the next higher product
  // id: 0x1000 has its twin at 0x1001. The catalogue must keep that id free, because
  // FindModelByPid returns the first match.
  void RegisterTwin(const Product& product) {
    Model twin = Describe(product);
    // Read before the next line clears the flag, as it decides both the new flag and the suffix of
    // the name.
    const bool usb32 = twin.Has(ModelFlag::Usb32);
    twin.flags &= ~Bits(ModelFlag::Usb32 | ModelFlag::Usb30);
    twin.Add(usb32 ? ModelFlag::Usb32OverUsb30 : ModelFlag::Usb30OverUsb20);
    ++twin.pids[0];
    RegisterModel(twin, std::string(product.name) + (usb32 ? "(USB3.0)" : "(USB2.0)"), product.hdrFormats);
  }

  std::span<Model> Models() { return {models.data(), count}; }

  size_t count = 0;
  std::array<Model, kMaxRegistrations> models;
  std::array<ModelTexts, kMaxRegistrations> texts;
  std::array<const OrvexModelDescriptor*, kModelSlots> descriptors{};
};

/// A record that a transport built from what a camera says of itself.
struct RuntimeModel {
  // The members are initialised in the order of their declaration, so `model` must stay first:
  // Keep redirects the table pointers inside it. Exposures have one row per preview resolution,
  // hence the shared count.
  RuntimeModel(const Model& description, bool hdr)
      : model(description),
        code(description.modelCode),
        resolutions(Keep(model.resolutionTable, model.previewCount)),
        stills(Keep(model.stillTable, model.stillnum)),
        exposures(Keep(model.exposureTable, model.previewCount)) {
    model.modelCode = code.c_str();
    texts.Bind(model, description.displayName);
    finalize_model(model, hdr);
  }

  /// Copies a table and points `table` at the copy.
  template <typename Row>
  static std::vector<Row> Keep(const Row*& table, uint32_t count) {
    if (!table) return {};
    std::vector<Row> copy(table, table + count);
    // Still valid after the return, because moving a vector hands over its buffer without copying
    // the rows. A null table stays null.
    table = copy.data();
    return copy;
  }

  Model model;
  ModelTexts texts;
  std::string code;
  std::vector<ResolutionRecord> resolutions;
  std::vector<ResolutionRecord> stills;
  std::vector<ExposureRange> exposures;
};

// The language makes this first-use construction happen once, even when several threads call at
// the same time.
Registered& Catalogue() {
  static Registered registered;
  return registered;
}

struct RuntimeModels {
  std::mutex mutex;
  // A deque, because adding at its end leaves existing elements in place. Callers hold pointers to
  // these records, which also point into themselves.
  std::deque<RuntimeModel> records;
};

RuntimeModels& Runtime() {
  static RuntimeModels runtime;
  return runtime;
}

// The caller must hold the runtime mutex. Catalogue records win over runtime ones, and of several
// variants with one code the first registered is returned, never a twin, since twins come later.
const Model* FindByCode(const std::deque<RuntimeModel>& runtime, std::string_view code) {
  for (const Model& model : RegisteredModels()) {
    if (model.modelCode == code) return &model;
  }
  const auto found = std::ranges::find(runtime, code, &RuntimeModel::code);
  return found == runtime.end() ? nullptr : &found->model;
}

}  // namespace

std::span<const Model> RegisteredModels() { return Catalogue().Models(); }

const OrvexModelDescriptor** AllModels() { return Catalogue().descriptors.data(); }

// Searches only the catalogue; runtime models are found by code.
const Model* FindModelByPid(uint16_t vendorId, uint16_t productId) {
  if (!IsAcceptedUsbId(vendorId, productId)) return nullptr;
  for (const Model& model : RegisteredModels()) {
    if (std::ranges::count(model.pids, productId) > 0) return &model;
  }
  return nullptr;
}

const Model* FindModelByCode(std::string_view modelCode) {
  auto& [mutex, records] = Runtime();
  const std::lock_guard lock(mutex);
  return FindByCode(records, modelCode);
}

// Search and insertion share one lock, so two threads that add the same code receive the same
// record.
const Model* AddRuntimeModel(const Model& model, bool hdr) {
  auto& [mutex, records] = Runtime();
  const std::lock_guard lock(mutex);
  if (const Model* known = FindByCode(records, model.modelCode)) return known;
  // Both sources share the limit of 2048: with 300 catalogue records, 1748 runtime models fit.
  if (RegisteredModels().size() + records.size() >= kModelSlots) {
    LOG_ERROR("AddRuntimeModel", "table full, %s", model.modelCode);
    return nullptr;
  }
  return &records.emplace_back(model, hdr).model;
}

// A value of 100 or one outside the limits changes nothing. Scaling starts from the current block,
// so repeated calls build on each other. It takes no lock, and runtime models are not touched.
void CfgUsbBlockSize(uint32_t percent) {
  if (percent == 100 || percent < kLowestUsbBlockPercent || percent > kHighestUsbBlockPercent) return;
  LOG_DEBUG("CfgUsbBlockSize", "%u", percent);
  for (Model& model : Catalogue().Models()) model.usbBlock = ScaleUsbBlock(model, model.usbBlock, percent);
}

}  // namespace orvex
