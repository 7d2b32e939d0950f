// Module resources: named, typed byte blocks linked into the executable at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vcl {

struct TResourceEntry {
    const char* name;
    const char* type;
    const unsigned char* data;
    std::size_t size;
};

struct TResourceTable {
    const TResourceEntry* entries;
    std::size_t count;
};

// The executable's own table, generated from assets/ and linked into every program.
extern const TResourceTable ModuleResources;

using HMODULE = const TResourceTable*;
using HRSRC = const TResourceEntry*;
using HGLOBAL = const TResourceEntry*;

// Null name: the executable's own module. Any other name: null (no other module is loaded).
HMODULE GetModuleHandleA(const char* name);
// The resource of that name and type (case-insensitive, as on the original platform), or null.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// A handle to the resource's data, or null for a null module or resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the data, valid for the life of the process, or null for a null handle.
const void* LockResource(HGLOBAL data);
// The byte count of the resource, 0 for a null resource.
std::uint32_t SizeofResource(HMODULE module, HRSRC resource);
// Called when the data has been read for now: at the next ReleaseFreedResources the memory it occupies
// is given back, and a later read brings it in again, unchanged, from the executable file. The data
// stays valid.
void FreeResource(HGLOBAL data);
// Gives back the memory of the module's resources once one has been freed since the last call: all
// of it, since the kernel reads in a neighbourhood of every page read, neighbours included. One sweep
// when the program has done a piece of work (a paint, a message), not one at every read.
void ReleaseFreedResources();

} // namespace vcl
