#pragma once

namespace orvex {

/// Runs once when the library, or a front end that contains it, is loaded. It starts no thread.
void InitDll();

/// Runs once at unloading: ends the library's own threads and undoes what it changed on the system.
void FiniDll();

}  // namespace orvex
