#pragma once

// Work that allocates and frees large buffers on every core at once (picture models built one picture a thread)
// would otherwise hand the heap's freed top back to the system after each buffer and fault it in again at the next:
// the cores then queue for the process's memory map, and the main thread, which faults in pages of its own, waits
// with them.
namespace HeapReuse {

// Lets each heap keep a pad of freed memory for the next allocation. Once per process; later calls do nothing.
void keepFreedMemoryForReuse();

}  // namespace HeapReuse
