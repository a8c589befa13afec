/*
 * Fills the table of built-in metadata fields and sets which of them start enabled. A row ties an
 * id to the names the field goes by in files, the key of its label and the type of its value. Two
 * separate things depend on the mode: IsOffered() asks for it at each call, while `enabled` is set
 * once, when the store is constructed.
 */
#include "viewer/base/oem_config.h"
#include "viewer/formats/metadata_fields.h"

namespace skylarq {

// A field marked for microscopy is offered in both modes, any other in astronomy mode alone.
// "model" is thus offered everywhere, whatever its `enabled` says.
bool MetadataField::IsOffered() const { return microscopy || AstronomyMode(); }

MetadataFieldStore::MetadataFieldStore() {
  using enum FieldType;
  // Gives the bare `true` at the end of a row a name. The rows from "creator" on leave it out and
  // take the member's default.
  constexpr bool kMicroscopy = true;
  // The values are matched to the members by position, so a new member in the middle of
  // MetadataField would shift every row. The third column holds FITS keywords, which have at most
  // eight characters; hence LONGITUD and TIMESTAM. Ids are unique, but label keys are not:
  // "latitude" and "sitelat" share one, as do "creator" and "program", so a field cannot be found
  // by its label. "datetimedig" has a null label key, which code that shows labels must allow for.
  builtins_ = {
      {"model", "Model", "INSTRUME", "ids_model", Automatic, kMicroscopy},
      {"sn", "SerialNumber", "", "ids_cameraid", Automatic, kMicroscopy},
      {"imageid", "ImageUniqueID", "", "ids_imageid", Automatic, kMicroscopy},
      {"datetimeorg", "DateTimeOriginal", "DATE-OBS", "ids_fitsdateobs", Automatic, kMicroscopy},
      {"datetimedig", "DateTimeDigitized", "DATE", nullptr, Automatic, kMicroscopy},
      {"exptime", "ExposureTime", "EXPTIME", "ids_expti", Automatic, kMicroscopy},
      {"copyright", "Copyright", "", "ids_copyright", Text, kMicroscopy},
      {"observer", "Artist", "OBSERVER", "ids_observer", Text, kMicroscopy},
      {"comment", "UserComment", "COMMENT", "ids_comment", Text, kMicroscopy},
      {"description", "ImageDescription", "NOTES", "ids_desc", Text, kMicroscopy},
      {"latitude", "Latitude", "LATITUDE", "ids_latitude", Latitude, kMicroscopy},
      {"longitude", "Longitude", "LONGITUD", "ids_longitude", Longitude, kMicroscopy},
      {"timestamp", "Timestamp", "TIMESTAM", "ids_timestamp", Automatic, kMicroscopy},
      {"creator", "", "CREATOR", "ids_fitscreator", Automatic},
      {"program", "", "PROGRAM", "ids_fitscreator", Automatic},
      {"swcreate", "", "SWCREATE", "ids_fitsswcreate", Automatic},
      {"imagetype", "", "IMAGETYP", "ids_fitsimagetype", Automatic},
      {"sitelat", "", "SITELAT", "ids_latitude", Text},
      {"sitelong", "", "SITELONG", "ids_longitude", Text},
      {"telescope", "", "TELESCOP", "ids_telescope", Text},
      {"exposure", "", "EXPOSURE", "ids_fitsexptime", Automatic},
      {"gain", "", "GAIN", "ids_gain", Automatic},
      {"title", "", "TITLE", "ids_title", Text},
      {"focal", "", "FOCALLEN", "ids_fitsfocal", Real},
      {"ccdtemp", "", "CCD-TEMP", "ids_fitsccdtemp", Automatic},
      {"settemp", "", "SET-TEMP", "ids_fitssettemp", Automatic},
      {"object", "", "OBJECT", "ids_fitsobject", Automatic},
      {"xpixsz", "", "XPIXSZ", "ids_fitsxpixsz", Automatic},
      {"ypixsz", "", "YPIXSZ", "ids_fitsypixsz", Automatic},
      {"xbinning", "", "XBINNING", "ids_fitsxbinning", Automatic},
      {"ybinning", "", "YBINNING", "ids_fitsybinning", Automatic},
      {"aptdia", "", "APTDIA", "ids_fitsaptdia", Real},
      {"filter", "", "FILTER", "ids_fitsfilter", Text},
      {"airmass", "", "AIRMASS", "ids_fitsairmass", Real},
      {"aptarea", "", "APTAREA", "ids_fitsaptarea", Real},
      {"centaz", "", "CENTAZ", "ids_fitscentaz", Real},
      {"centalt", "", "CENTALT", "ids_fitscentalt", Real},
      {"rotatang", "", "ROTATANG", "ids_fitsrotatang", Real},
      {"author", "", "AUTHOR", "ids_author", Text},
      {"origin", "", "ORIGIN", "ids_fitsorg", Text},
      {"dec", "", "DEC", "ids_fitsdec", Real},
      {"decnom", "", "DEC_NOM", "ids_fitsdecnom", Real},
      {"decobj", "", "DEC_OBJ", "ids_fitsdecobj", Text},
      {"decpnt", "", "DEC_PNT", "ids_fitsdecpnt", Real},
      {"decscx", "", "DEC_SCX", "ids_fitsdecscx", Real},
      {"decscy", "", "DEC_SCY", "ids_fitsdecscy", Real},
      {"decscz", "", "DEC_SCZ", "ids_fitsdecscz", Real},
      {"rascx", "", "RA_SCX", "ids_fitsrascx", Real},
      {"rascy", "", "RA_SCY", "ids_fitsrascy", Real},
      {"rascz", "", "RA_SCZ", "ids_fitsrascz", Real},
      {"detnam", "", "DETNAM", "ids_fitsdetnam", Text},
      {"sunangle", "", "SUNANGLE", "ids_fitssunangle", Real},
      {"moonangl", "", "MOONANGL", "ids_fitsmoonangl", Real},
      {"objname", "", "OBJNAME", "ids_fitsobjname", Text},
      {"obsid", "", "OBS_ID", "ids_fitsobsid", Text},
      {"orientat", "", "ORIENTAT", "ids_fitsorientat", Real},
      {"papnt", "", "PA_PNT", "ids_fitspapnt", Real},
      {"ra", "", "RA", "ids_fitsra", Real},
      {"ranom", "", "RA_NOM", "ids_fitsranom", Real},
      {"raobj", "", "RA_OBJ", "ids_fitsraobj", Real},
      {"rapnt", "", "RA_PNT", "ids_fitsrapnt", Real},
  };
  // In astronomy mode every field starts enabled; otherwise all but "timestamp" do. "gain", for
  // one, is enabled in either mode, so this flag alone does not tell whether a field is offered.
  // The string_view makes the comparison one of characters; two plain C strings would be compared
  // by address.
  for (MetadataField& field : builtins_) field.enabled = AstronomyMode() || std::string_view(field.id) != "timestamp";
}

}  // namespace skylarq
