#pragma once

// winsock2.h has to come before windows.h.
#include <winsock2.h>

#include "sdk/platform/module.h"

namespace orvex {

/// Winsock, bound by name so that a program without network cameras never loads it.
struct Winsock {
  /// Null when the library or one of its functions is missing.
  static const Winsock* Get();

  Module library;
  decltype(&::socket) socket;
  decltype(&::closesocket) closesocket;
  decltype(&::bind) bind;
  decltype(&::getsockname) getsockname;
  decltype(&::connect) connect;
  decltype(&::send) send;
  decltype(&::recvfrom) recvfrom;
  decltype(&::sendto) sendto;
  decltype(&::select) select;
  decltype(&::ioctlsocket) ioctlsocket;
  decltype(&::setsockopt) setsockopt;
  decltype(&::WSAIoctl) WSAIoctl;
};

}  // namespace orvex
