#pragma once

#include "sim/camera/profile.h"

// One file in families/ defines each of these.

namespace orvex::sim {

extern const Family kMdl01Family;
extern const Family kMdl02Family;
extern const Family kMdl03Family;
extern const Family kMdl04Family;
extern const Family kMdl05Family;
extern const Family kMdl06Family;
extern const Family kMdl07Family;
extern const Family kMdl08Family;
extern const Family kMdl09Family;
extern const Family kMdl10Family;
extern const Family kMdl11Family;
extern const Family kMdl12Family;
extern const Family kMdl15Family;
extern const Family kMdl16Family;
extern const Family kMdl17Family;
extern const Family kMdl18Family;
extern const Family kMdl19Family;
extern const Family kMdl21Family;
extern const Family kMdl22Family;
extern const Family kMdl24Family;
extern const Family kMdl25Family;
extern const Family kMdl26Family;
extern const Family kMdl27Family;
extern const Family kMdl28Family;
extern const Family kMdl31Family;
extern const Family kMdl32Family;
extern const Family kMdl34TenBitFamily;
extern const Family kMdl35Family;
extern const Family kMdl37Family;
extern const Family kMdl38Family;
extern const Family kMdl41Family;
extern const Family kMdl42Family;
extern const Family kMdl43Family;
extern const Family kMdl44Family;
extern const Family kMdl45Family;
extern const Family kMdl46Family;
extern const Family kMdl49Family;
extern const Family kMdl50Family;
extern const Family kMdl51Family;
extern const Family kMdl52Family;
extern const Family kMdl53Family;
extern const Family kMdl54Family;
extern const Family kMdl55Family;
extern const Family kMdl56Family;
extern const Family kMdl57Family;
extern const Family kMdl58Family;
extern const Family kMdl59Family;
extern const Family kMdl60Family;
extern const Family kMdl61Family;
extern const Family kMdl62Family;
extern const Family kMdl63Family;
extern const Family kMdl64Family;
extern const Family kMdl66Family;
extern const Family kMdl66GpsFamily;
extern const Family kMdl68Family;

}  // namespace orvex::sim
