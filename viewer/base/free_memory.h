#pragma once

namespace skylarq {

/// Gives what the C library's heaps hold unused back to the system. Large pictures, once freed, stay in the heap of the
/// thread that made them, and every thread has a heap of its own: a night of jobs that each run on other threads, such
/// as recordings and live compositions, would otherwise leave the viewer holding hundreds of megabytes it no longer
/// uses. Called when such work ends, not while it runs: pictures made and let go meanwhile are cheapest to make again
/// from the heap.
void GiveFreeMemoryBack();

}  // namespace skylarq
