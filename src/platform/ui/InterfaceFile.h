#pragma once

#include "platform/graphics/NSBundle.h"
#include "platform/runtime/Object.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What loading an interface file made.
struct InterfaceFileObjects {
    // The objects at the top of the file, in order; the caller keeps what must live.
    std::vector<std::shared_ptr<Object>> topLevelObjects;
    // Every object the file made that has an id.
    std::map<std::string, std::shared_ptr<Object>> byId;
};

// Interface files are XML of our own:
//
//   <interface>
//     <owner class="ViewControllerForList"/>            the owner must be of this class (optional)
//     <object class="UIView" id="root" frame="0 0 320 416">
//       <object class="UITableView" id="table" frame="0 0 320 416" rowHeight="50"/>
//     </object>
//     <connect outlet="view" destination="root"/>        an outlet of the owner
//     <connect source="app" outlet="window" destination="win"/>
//   </interface>
//
// Objects are created by registered class name through the runtime (platform classes and the
// program's own), get their attributes as properties, and nest: a view in a view is a subview,
// a bar button item in a toolbar one of its items, a controller in a navigation controller one
// of its screens (the first is the root), a view in a controller its view. A `role` attribute
// picks another relation: rightBarButtonItem, leftBarButtonItem and titleView (in a controller or
// navigation item), delegate and dataSource (of a table, navigation controller or text field).
// A connect sets an instance variable the source's class declares (checked against its declared
// class) or a platform object's delegate or dataSource. Controllers the file makes hear
// initWithCoder: with their element's attributes.
//
// Every failure names the file and line: an unknown class, property or value, a nesting that
// means nothing, an outlet the class doesn't declare (invalid operation) or an object of the
// wrong class for it (invalid cast), an unknown id. Main thread.

// interface/NAME.xml of the bundle, with owner as the file's owner (may be nothing when the file
// connects nothing to it).
InterfaceFileObjects LoadInterfaceFile(std::string_view name, const std::shared_ptr<Object>& owner,
    const NSBundle& bundle = NSBundle::mainBundle());
InterfaceFileObjects LoadInterfaceFileAtPath(
    const std::filesystem::path& path, const std::shared_ptr<Object>& owner);

// Makes sure the platform's classes are registered, so files can create them by name.
void RegisterPlatformClasses();

} // namespace platform
