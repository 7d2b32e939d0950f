// Component ownership.
#include "Classes.h"

#include <algorithm>

namespace vcl {

// Keeps the ownership tree: a component adds itself to its owner's list when built and takes
// itself out when destroyed, after destroying what it owns.
TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner != nullptr)
        FOwner->FComponents.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (FOwner != nullptr)
        std::erase(FOwner->FComponents, this);
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        // Cleared before the delete, so the child's destructor leaves this list, already popped,
        // alone.
        last->FOwner = nullptr;
        delete last;
    }
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    auto it = std::find_if(FComponents.begin(), FComponents.end(),
                           [&](TComponent* c) { return c->Name() == name; });
    return it == FComponents.end() ? nullptr : *it;
}

} // namespace vcl
