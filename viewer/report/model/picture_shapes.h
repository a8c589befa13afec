#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "viewer/report/model/ooxml.h"
#include "viewer/report/model/report_data.h"

namespace skylarq::report {

// A picture shape that asks for one of the report's pictures.
struct PictureShape {
  pugi::xml_node frame;        // the shape's extent element ("wp:extent", "xdr:ext")
  pugi::xml_node properties;   // its title and description ("wp:docPr", "xdr:cNvPr")
  pugi::xml_node blip;         // "a:blip"
  pugi::xml_node shapeExtent;  // "a:xfrm/a:ext" of the picture, when it has one
  int number = 0;              // 0 for "{{IP}}"
};

// The shape's title, else its description, as a picture number.
std::optional<int> ShapePictureNumber(pugi::xml_node properties);

// Gives each shape its picture, by number or by position: a new PNG part related to `part`, fitted into the shape's
// box with its position kept. Shapes whose picture does not exist stay.
void PlacePictures(ooxml::Package& package, const std::string& part, const std::string& mediaFolder,
                   const std::vector<PictureShape>& shapes, const ReportData& data);

// The extent of a picture of `width` x `height` fitted into a box of `boxX` x `boxY`, all in the box's unit.
std::pair<long long, long long> FitInto(long long boxX, long long boxY, int width, int height);

}  // namespace skylarq::report
