/*
 * Builds and queries runtime class descriptions. Each ClassInfo names its base only by string and
 * resolves it through Runtime::FindClass on every step, so selector, class-selector and ivar
 * lookups walk from the class up the base chain and return the first match, letting subclasses
 * override. ClassBuilderBase fills a ClassInfo it owns, and Register hands that ClassInfo to the
 * Runtime. The detail helpers turn type, range and arity mismatches into Failure exceptions.
 */
#include "platform/runtime/ClassInfo.h"

#include "platform/foundation/Failure.h"
#include "platform/runtime/Runtime.h"

#include <cassert>

namespace platform {

const ClassInfo* ClassInfo::Base() const
{
    // An empty baseName marks a root class and ends every chain walk.
    if (baseName.empty())
        return nullptr;
    return Runtime::FindClass(baseName);
}

bool ClassInfo::IsSubclassOf(std::string_view className) const
{
    // The walk starts at this class, so a class counts as a subclass of itself.
    for (const ClassInfo* c = this; c; c = c->Base()) {
        if (c->name == className)
            return true;
    }
    return false;
}

const Method* ClassInfo::FindSelector(std::string_view selector) const
{
    // The nearest class wins: a selector declared in both a subclass and its base yields the
    // subclass's method.
    for (const ClassInfo* c = this; c; c = c->Base()) {
        auto found = c->selectors.find(selector);
        if (found != c->selectors.end())
            return &found->second;
    }
    return nullptr;
}

bool ClassInfo::InstancesRespondToSelector(std::string_view selector) const
{
    return FindSelector(selector) != nullptr;
}

const ClassMethod* ClassInfo::FindClassSelector(std::string_view selector) const
{
    for (const ClassInfo* c = this; c; c = c->Base()) {
        auto found = c->classSelectors.find(selector);
        if (found != c->classSelectors.end())
            return &found->second;
    }
    return nullptr;
}

bool ClassInfo::RespondsToClassSelector(std::string_view selector) const
{
    return FindClassSelector(selector) != nullptr;
}

std::any ClassInfo::PerformClassSelector(std::string_view selector, const Arguments& args) const
{
    const ClassMethod* method = FindClassSelector(selector);
    // Failing to find the selector is an error here, unlike the Find methods, which return null.
    if (!method)
        throw Failure(FailureKind::InvalidOperation,
            "class " + name + " does not respond to class selector " + std::string(selector));
    return (*method)(args);
}

const IvarInfo* ClassInfo::FindIvar(std::string_view ivar) const
{
    for (const ClassInfo* c = this; c; c = c->Base()) {
        for (const IvarInfo& declared : c->ivars) {
            if (declared.name == ivar)
                return &declared;
        }
    }
    return nullptr;
}

std::shared_ptr<Object> ClassInfo::Create() const
{
    if (!factory)
        throw Failure(
            FailureKind::InvalidOperation, "class " + name + " cannot be created by name");
    return factory();
}

ClassBuilderBase::ClassBuilderBase(std::string name, std::string baseName)
    : info(std::make_unique<ClassInfo>())
{
    info->name = std::move(name);
    info->baseName = std::move(baseName);
}

ClassBuilderBase::~ClassBuilderBase() = default;

const ClassInfo& ClassBuilderBase::Register()
{
    // Register moves info out and leaves it null. Every SetFactory and Add call must come before
    // it, and a second Register trips this assert.
    assert(info && "a class builder registers once");
    return Runtime::Register(std::move(info));
}

void ClassBuilderBase::SetFactory(std::function<std::shared_ptr<Object>()> factory)
{
    info->factory = std::move(factory);
}

void ClassBuilderBase::AddSelector(std::string name, Method method)
{
    // A repeated name replaces the method in place. Only a first add appends to selectorOrder, so
    // the order keeps each name once, at its first declaration.
    auto [at, added] = info->selectors.insert_or_assign(name, std::move(method));
    if (added)
        info->selectorOrder.push_back(std::move(name));
}

void ClassBuilderBase::AddClassSelector(std::string name, ClassMethod method)
{
    auto [at, added] = info->classSelectors.insert_or_assign(name, std::move(method));
    if (added)
        info->classSelectorOrder.push_back(std::move(name));
}

void ClassBuilderBase::AddIvar(IvarInfo ivar)
{
    // Redeclaring an ivar name replaces it at its original position instead of appending a
    // duplicate.
    for (IvarInfo& declared : info->ivars) {
        if (declared.name == ivar.name) {
            declared = std::move(ivar);
            return;
        }
    }
    info->ivars.push_back(std::move(ivar));
}

std::string IvarInfo::DeclaredClassName() const
{
    // A declaredClass callback, when set, takes precedence over the stored name.
    return declaredClass ? declaredClass().Name() : declaredClassName;
}

namespace detail {

    void ThrowWrongType(std::string_view what)
    {
        throw Failure(FailureKind::InvalidCast, std::string(what) + " is not of the expected type");
    }

    void ThrowNumberOutOfRange(std::string_view what)
    {
        throw Failure(FailureKind::ArgumentOutOfRange,
            std::string(what) + " does not fit the expected number type");
    }

    void CheckArity(std::string_view selector, std::size_t given, std::size_t expected)
    {
        // For example, given 1 and expected 2, it throws "sel takes 2 arguments, not 1".
        if (given != expected)
            throw Failure(FailureKind::ArgumentOutOfRange,
                std::string(selector) + " takes " + std::to_string(expected) + " arguments, not "
                    + std::to_string(given));
    }

    std::string ArgumentName(std::string_view selector, std::size_t index)
    {
        // The index is zero-based but reported one-based, so index 0 of "setX:" gives "argument 1
        // of setX:".
        return "argument " + std::to_string(index + 1) + " of " + std::string(selector);
    }

} // namespace detail

} // namespace platform
