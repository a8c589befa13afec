#pragma once

// The result codes of the SDK under their customary short names. The values are those of the Windows headers, whose
// own definitions may come before or after this file.

#include "include/orvex/orvex.h"

#ifndef S_OK
#define S_OK ORVEX_S_OK
#define S_FALSE ORVEX_S_FALSE
#define E_NOTIMPL ORVEX_E_NOTIMPL
#define E_NOINTERFACE ORVEX_E_NOINTERFACE
#define E_POINTER ORVEX_E_POINTER
#define E_ABORT ORVEX_RESULT(0x80004004)
#define E_FAIL ORVEX_E_FAIL
#define E_PENDING ORVEX_E_PENDING
#define E_UNEXPECTED ORVEX_E_UNEXPECTED
#define E_ACCESSDENIED ORVEX_E_ACCESSDENIED
#define E_OUTOFMEMORY ORVEX_E_OUTOFMEMORY
#define E_INVALIDARG ORVEX_E_INVALIDARG
#define RPC_E_WRONG_THREAD ORVEX_E_WRONG_THREAD
#define RPC_E_TIMEOUT ORVEX_E_TIMEOUT
#endif

#define E_CRC ORVEX_E_CRC
#define E_GEN_FAILURE ORVEX_E_GEN_FAILURE
#define E_BUSY ORVEX_E_BUSY
#define E_CANCELLED ORVEX_E_CANCELLED

#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif

/// Leaves the calling function with the result of `expression` when that result is a failure.
#define RETURN_IF_FAILED(expression)                   \
  do {                                                 \
    const HRESULT returnedResult = (expression);       \
    if (FAILED(returnedResult)) return returnedResult; \
  } while (false)
