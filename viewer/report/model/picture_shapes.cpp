/*
 * Puts the report's pictures into the shapes that ask for them. Each placed picture becomes a PNG
 * entry of the package and a relationship of the part, and the shape's XML is then pointed at it
 * and resized. The shapes are handles into a parsed document that is edited in place; storing that
 * document back into the package is left to the caller.
 */
#include "viewer/report/model/picture_shapes.h"

#include <algorithm>
#include <cmath>

#include "viewer/report/model/placeholders.h"

namespace skylarq::report {

std::optional<int> ShapePictureNumber(pugi::xml_node properties) {
  const char* title = properties.attribute("title").value();
  // A title that is present decides alone: "Logo" hides a "{{IP1}}" in the description.
  return PictureNumber(*title ? title : properties.attribute("descr").value());
}

std::pair<long long, long long> FitInto(long long boxX, long long boxY, int width, int height) {
  // The smaller ratio keeps both sides inside: 300 x 100 in a box of 6000 x 4000 has ratios 20 and
  // 40, and becomes 6000 x 2000. Width and height must be above zero.
  const double scale = std::min(double(boxX) / width, double(boxY) / height);
  return {std::llround(width * scale), std::llround(height * scale)};
}

namespace {

// The new picture shows the whole image as it is. What cropped, recoloured, turned or mirrored the placeholder's own
// picture, or put a drawing of its own in place of it (an SVG beside its bitmap), belonged to that picture only.
void ShowWholePicture(const PictureShape& shape) {
  pugi::xml_node blip = shape.blip;
  while (pugi::xml_node child = blip.first_child()) blip.remove_child(child);
  pugi::xml_node fill = blip.parent();
  for (const char* name : {"a:srcRect", "a:tile", "a:stretch"})
    while (fill.child(name)) fill.remove_child(name);
  fill.append_child("a:stretch").append_child("a:fillRect");
  // Without a shape extent the parent is a null node, and this is passed over.
  if (pugi::xml_node transform = shape.shapeExtent.parent())
    for (const char* name : {"rot", "flipH", "flipV"}) transform.remove_attribute(name);
}

}  // namespace

void PlacePictures(ooxml::Package& package, const std::string& part, const std::string& mediaFolder,
                   const std::vector<PictureShape>& shapes, const ReportData& data) {
  std::vector<int> numbers;
  numbers.reserve(shapes.size());
  for (const PictureShape& shape : shapes) numbers.push_back(shape.number);
  const std::vector<int> indexes = AssignPictures(numbers);
  bool added = false;
  for (size_t i = 0; i < shapes.size(); ++i) {
    // Checked before anything is added, so a skipped shape leaves no stray entry in the package.
    if (indexes[i] < 0 || indexes[i] >= int(data.pictures.size())) continue;
    const ReportPicture& picture = data.pictures[indexes[i]];
    if (picture.width <= 0 || picture.height <= 0) continue;
    // The name is free only until the entry is put, which must happen before the next shape asks
    // for one.
    const std::string name = package.FreeName(mediaFolder, "report", "png");
    package.Put(name, picture.png);
    const std::string folder = part.substr(0, part.rfind('/') + 1);
    // "word/media/report1.png" from "word/document.xml" becomes "media/report1.png"; from a part
    // in another folder it gets a leading slash and counts from the package's root.
    const std::string target = name.starts_with(folder) ? name.substr(folder.size()) : "/" + name;
    const std::string id = ooxml::AddRelationship(package, part, ooxml::kImageRelationship, target);
    pugi::xml_node blip = shapes[i].blip;
    if (!blip.attribute("r:embed")) blip.append_attribute("r:embed");
    blip.attribute("r:embed").set_value(id.c_str());
    blip.remove_attribute("r:link");
    ShowWholePicture(shapes[i]);
    // The box is read here, before the loop below overwrites the frame's extent.
    const auto [cx, cy] = FitInto(shapes[i].frame.attribute("cx").as_llong(),
                                  shapes[i].frame.attribute("cy").as_llong(), picture.width, picture.height);
    for (pugi::xml_node extent : {shapes[i].frame, shapes[i].shapeExtent}) {
      if (!extent) continue;
      extent.attribute("cx").set_value(cx);
      extent.attribute("cy").set_value(cy);
    }
    added = true;
  }
  if (added) ooxml::EnsureDefaultContentType(package, "png", "image/png");
}

}  // namespace skylarq::report
