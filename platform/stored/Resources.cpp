// Resource lookup over the linked resource table.
#include "Resources.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vcl {

HMODULE GetModuleHandleA(const char* name)
{
    return name == nullptr ? &ModuleResources : nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (module == nullptr || name == nullptr || type == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < module->count; ++i) {
        const TResourceEntry& e = module->entries[i];
        if (strcasecmp(e.name, name) == 0 && strcasecmp(e.type, type) == 0)
            return &e;
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    return module != nullptr ? resource : nullptr;
}

const void* LockResource(HGLOBAL data)
{
    return data != nullptr ? data->data : nullptr;
}

std::uint32_t SizeofResource(HMODULE module, HRSRC resource)
{
    return module != nullptr && resource != nullptr ? static_cast<std::uint32_t>(resource->size) : 0;
}

namespace {

bool Freed = false;

} // namespace

void FreeResource(HGLOBAL data)
{
    if (data != nullptr)
        Freed = true;
}

void ReleaseFreedResources()
{
    if (!Freed)
        return;
    Freed = false;
    // The data lies in the executable's read-only segment (cmake/VuskResources.cmake puts it in
    // .rodata), so the kernel can always read the pages again from the file. Only whole pages go:
    // the first and the last may hold constants of the program.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t begin = UINTPTR_MAX, end = 0;
    for (std::size_t i = 0; i < ModuleResources.count; ++i) {
        const auto at = reinterpret_cast<std::uintptr_t>(ModuleResources.entries[i].data);
        begin = std::min(begin, at);
        end = std::max(end, at + ModuleResources.entries[i].size);
    }
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

} // namespace vcl
