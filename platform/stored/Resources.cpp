// Resource lookup over the linked resource table.
#include "Resources.h"

#include <strings.h>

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

} // namespace vcl
