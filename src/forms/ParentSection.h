#pragma once

#include "forms/FormElement.h"
#include "forms/FormSection.h"
#include "platform/foundation/Failure.h"

#include <memory>

namespace forms_detail {

// The section holding a row that reads its neighbours; a row outside a section is a cast error.
inline std::shared_ptr<FormSection> ParentSection(const FormElement& element)
{
    auto section = std::dynamic_pointer_cast<FormSection>(element.Parent.lock());
    if (!section)
        throw platform::Failure(
            platform::FailureKind::InvalidCast, "the row's container is no form section");
    return section;
}

} // namespace forms_detail
