/*
 * Turns an XML interface file into a tree of runtime objects and wires them to each other and to
 * an optional owner. Parsing uses libxml2, and the root must be <interface>. Each <object> child
 * is built depth-first by Build. Build creates the registered class, applies the remaining
 * attributes as properties through ApplyProperty, then nests child objects by role or by type
 * through Nest. <connect> elements are gathered and run only after every object exists, so an id
 * may be used before it is declared. Navigation controllers then receive their collected screens,
 * and tables that got a data source or delegate are reloaded once each. Every failure is a Failure
 * whose message starts with "file:line: ".
 */
#include "platform/ui/InterfaceFile.h"

#include "platform/foundation/Failure.h"
#include "platform/graphics/UIImage.h"
#include "platform/runtime/ClassInfo.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/MPVolumeView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIThread.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace platform {

namespace {

    // Owns the parsed tree and frees it in the destructor, so the tree is released even when Fail
    // throws halfway through Load.
    struct XmlDocument {
        xmlDocPtr doc = nullptr;
        ~XmlDocument()
        {
            if (doc)
                xmlFreeDoc(doc);
        }
    };

    // A null libxml string becomes an empty std::string, so a missing attribute or name reads as
    // "".
    std::string Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

    // Only element nodes can match; text and comment nodes never do, whatever their name.
    bool Named(xmlNodePtr node, const char* name)
    {
        return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
    }

    // Copies every attribute into a map sorted by name, freeing each libxml value after copying
    // it. Build applies properties in this sorted order, not in file order: for a slider,
    // maximumValue is set before minimumValue, which is set before value.
    std::map<std::string, std::string> Attributes(xmlNodePtr node)
    {
        std::map<std::string, std::string> out;
        for (xmlAttrPtr a = node->properties; a; a = a->next) {
            xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
            out[Text(a->name)] = Text(value);
            xmlFree(value);
        }
        return out;
    }

    // Used for a single load: it keeps the file name for messages, the owner for owner-relative
    // connects, and the state that Load finishes after all objects are built.
    class Loader {
    public:
        Loader(std::string file, std::shared_ptr<Object> owner)
            : file(std::move(file))
            , owner(std::move(owner))
        {
        }

        InterfaceFileObjects Load(const std::string& bytes);

    private:
        [[noreturn]] void Fail(xmlNodePtr node, FailureKind kind, const std::string& what) const
        {
            throw Failure(
                kind, file + ":" + std::to_string(node ? xmlGetLineNo(node) : 0) + ": " + what);
        }

        std::shared_ptr<Object> Build(xmlNodePtr node);
        void Nest(xmlNodePtr node, const std::shared_ptr<Object>& parent,
            const std::shared_ptr<Object>& child, const std::string& role);
        void ApplyProperty(
            xmlNodePtr node, Object& object, const std::string& name, const std::string& value);
        void Connect(xmlNodePtr node);
        bool ConnectPlatform(xmlNodePtr node, const std::shared_ptr<Object>& source,
            const std::string& outlet, const std::shared_ptr<Object>& destination);
        std::shared_ptr<Object> Find(xmlNodePtr node, const std::string& id) const;

        double Number(xmlNodePtr node, const std::string& name, const std::string& value) const;
        int Integer(xmlNodePtr node, const std::string& name, const std::string& value) const;
        bool Boolean(xmlNodePtr node, const std::string& name, const std::string& value) const;
        std::vector<double> Numbers(
            xmlNodePtr node, const std::string& name, const std::string& value, size_t count) const;
        CGRect Rect(xmlNodePtr node, const std::string& name, const std::string& value) const;
        UIColor Color(xmlNodePtr node, const std::string& name, const std::string& value) const;
        UIFontRef Font(xmlNodePtr node, const std::string& name, const std::string& value) const;
        UIImageRef Image(xmlNodePtr node, const std::string& name, const std::string& value) const;

        // Only the file name, not the full path, so messages read like "Main.xml:12: ...".
        std::string file;
        std::shared_ptr<Object> owner;
        // byId spans the whole file, so a connect can name any object at any depth.
        // topLevelObjects holds only the direct <object> children of the root.
        InterfaceFileObjects result;
        // The child controllers of each navigation controller, in file order, handed over in a
        // single setViewControllers call after all connects.
        std::map<std::shared_ptr<UINavigationController>,
            std::vector<std::shared_ptr<UIViewController>>>
            screens;
        // The same table may be queued twice, once for its data source and once for its delegate;
        // Load removes the duplicates.
        std::vector<std::shared_ptr<UITableView>> tablesToLoad;
    };

    // The whole string must parse and the result must be finite. "12.5" passes; "12px" fails
    // because end stops at 'p'; "" fails because end equals begin; "inf" fails on isfinite. strtod
    // skips leading whitespace, so " 3" passes.
    double Loader::Number(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        const char* begin = value.c_str();
        char* end = nullptr;
        double d = std::strtod(begin, &end);
        if (end == begin || *end != '\0' || !std::isfinite(d))
            Fail(node, FailureKind::Format, "property `" + name + "` is no number: " + value);
        return d;
    }

    // from_chars in base 10 must consume every character: "-1" passes, while "+3", " 3" and an
    // out-of-range value such as "99999999999" fail.
    int Loader::Integer(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        int out = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
        if (ec != std::errc() || ptr != value.data() + value.size())
            Fail(node, FailureKind::Format, "property `" + name + "` is no integer: " + value);
        return out;
    }

    // Six spellings are accepted, matched case-sensitively, so "True" or "on" fails with a Format
    // failure.
    bool Loader::Boolean(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        if (value == "true" || value == "yes" || value == "1")
            return true;
        if (value == "false" || value == "no" || value == "0")
            return false;
        Fail(node, FailureKind::Format, "property `" + name + "` is no boolean: " + value);
    }

    // Splits on whitespace and parses each word with Number, so a bad word fails before the count
    // is checked. "0 0 320 480" with count 4 gives four doubles; "0 0 320" fails on the count.
    std::vector<double> Loader::Numbers(
        xmlNodePtr node, const std::string& name, const std::string& value, size_t count) const
    {
        std::istringstream in(value);
        std::vector<double> out;
        std::string word;
        while (in >> word)
            out.push_back(Number(node, name, word));
        if (out.size() != count)
            Fail(node, FailureKind::Format,
                "property `" + name + "` needs " + std::to_string(count) + " numbers: " + value);
        return out;
    }

    // The four numbers go to CGRectMake in order x, y, width, height; "10 20 300 44" is at (10,20)
    // and 300 by 44.
    CGRect Loader::Rect(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        auto n = Numbers(node, name, value, 4);
        return CGRectMake(n[0], n[1], n[2], n[3]);
    }

    // Named colours are checked first. Any other value must be exactly four numbers, passed to
    // colorWithRed in order, so an unlisted name such as "red" fails as "is no number".
    UIColor Loader::Color(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        if (value == "black")
            return UIColor::blackColor();
        if (value == "white")
            return UIColor::whiteColor();
        if (value == "lightGray")
            return UIColor::lightGrayColor();
        if (value == "clear")
            return UIColor::clearColor();
        if (value == "accent")
            return UIColor::accentColor();
        if (value == "controlBackground")
            return UIColor::controlBackgroundColor();
        auto n = Numbers(node, name, value, 4);
        return UIColor::colorWithRed(n[0], n[1], n[2], n[3]);
    }

    // "17" (the system font), "bold 12", or a font name and a size ("DejaVu Serif 14").
    UIFontRef Loader::Font(xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        // Splits at the last space: "DejaVu Serif 14" gives face "DejaVu Serif" and size 14, while
        // "17" has no space, leaving face empty. A trailing space, as in "Serif ", leaves an empty
        // size text, which Number rejects.
        size_t space = value.rfind(' ');
        std::string face = space == std::string::npos ? "" : value.substr(0, space);
        double size
            = Number(node, name, space == std::string::npos ? value : value.substr(space + 1));
        UIFontRef font = face.empty() ? UIFont::systemFontOfSize(size)
            : face == "bold"          ? UIFont::boldSystemFontOfSize(size)
                                      : UIFont::fontWithName(face, size);
        if (!font)
            Fail(node, FailureKind::Format, "property `" + name + "` names no font: " + value);
        return font;
    }

    UIImageRef Loader::Image(
        xmlNodePtr node, const std::string& name, const std::string& value) const
    {
        // An image the bundle cannot find fails here rather than leaving the property null.
        UIImageRef image = UIImage::imageNamed(value);
        if (!image)
            Fail(node, FailureKind::Format,
                "property `" + name + "` names no bundle image: " + value);
        return image;
    }

    // Tries the class groups in this order and returns on the first property name that matches. A
    // name that its group does not know falls through to later groups, so a button's "frame"
    // reaches the view group. Some names mean different setters per class: "text" (label or
    // field), "title" (button, bar item, navigation item, controller) and "enabled" (control or
    // bar button item). Enumeration properties are given as integers and cast straight to the enum
    // type. A name no group takes ends in an InvalidOperation failure.
    void Loader::ApplyProperty(
        xmlNodePtr node, Object& object, const std::string& name, const std::string& value)
    {
        // Cast once up front for the generic view group further down.
        auto* view = dynamic_cast<UIView*>(&object);
        if (auto* label = dynamic_cast<UILabel*>(&object)) {
            if (name == "text")
                return label->setText(value);
            if (name == "textColor")
                return label->setTextColor(Color(node, name, value));
            if (name == "font")
                return label->setFont(Font(node, name, value));
            if (name == "textAlignment")
                return label->setTextAlignment(
                    static_cast<UITextAlignment>(Integer(node, name, value)));
            if (name == "lineBreakMode")
                return label->setLineBreakMode(
                    static_cast<UILineBreakMode>(Integer(node, name, value)));
            if (name == "numberOfLines")
                return label->setNumberOfLines(Integer(node, name, value));
            if (name == "adjustsFontSizeToFitWidth")
                return label->setAdjustsFontSizeToFitWidth(Boolean(node, name, value));
        }
        if (auto* button = dynamic_cast<UIButton*>(&object)) {
            if (name == "title")
                return button->setTitle(value, UIControlStateNormal);
            if (name == "image")
                return button->setImage(Image(node, name, value), UIControlStateNormal);
        }
        if (auto* field = dynamic_cast<UITextField*>(&object)) {
            if (name == "text")
                return field->setText(value);
            if (name == "placeholder")
                return field->setPlaceholder(value);
            if (name == "secureTextEntry")
                return field->setSecureTextEntry(Boolean(node, name, value));
            if (name == "autocapitalizationType")
                return field->setAutocapitalizationType(
                    static_cast<UITextAutocapitalizationType>(Integer(node, name, value)));
            if (name == "autocorrectionType")
                return field->setAutocorrectionType(
                    static_cast<UITextAutocorrectionType>(Integer(node, name, value)));
            if (name == "returnKeyType")
                return field->setReturnKeyType(
                    static_cast<UIReturnKeyType>(Integer(node, name, value)));
        }
        if (auto* slider = dynamic_cast<UISlider*>(&object)) {
            if (name == "minimumValue")
                return slider->setMinimumValue(static_cast<float>(Number(node, name, value)));
            if (name == "maximumValue")
                return slider->setMaximumValue(static_cast<float>(Number(node, name, value)));
            if (name == "value")
                return slider->setValue(static_cast<float>(Number(node, name, value)));
            if (name == "continuous")
                return slider->setContinuous(Boolean(node, name, value));
        }
        if (auto* toggle = dynamic_cast<UISwitch*>(&object)) {
            if (name == "on")
                return toggle->setOn(Boolean(node, name, value));
        }
        if (auto* control = dynamic_cast<UIControl*>(&object)) {
            if (name == "enabled")
                return control->setEnabled(Boolean(node, name, value));
            if (name == "selected")
                return control->setSelected(Boolean(node, name, value));
        }
        if (auto* image = dynamic_cast<UIImageView*>(&object)) {
            if (name == "image")
                return image->setImage(Image(node, name, value));
        }
        if (auto* table = dynamic_cast<UITableView*>(&object)) {
            if (name == "style")
                return table->SetStyleBeforeLoad(
                    static_cast<UITableViewStyle>(Integer(node, name, value)));
            if (name == "rowHeight")
                return table->setRowHeight(Number(node, name, value));
            if (name == "sectionHeaderHeight")
                return table->setSectionHeaderHeight(Number(node, name, value));
            if (name == "sectionFooterHeight")
                return table->setSectionFooterHeight(Number(node, name, value));
        }
        if (auto* scroll = dynamic_cast<UIScrollView*>(&object)) {
            if (name == "contentSize") {
                auto n = Numbers(node, name, value, 2);
                return scroll->setContentSize(CGSizeMake(n[0], n[1]));
            }
        }
        if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(&object)) {
            if (name == "hidesWhenStopped")
                return spinner->setHidesWhenStopped(Boolean(node, name, value));
            // "true" starts the spinner and "false" stops it; no value is stored.
            if (name == "animating")
                return Boolean(node, name, value) ? spinner->startAnimating()
                                                  : spinner->stopAnimating();
        }
        if (view) {
            if (name == "frame")
                return view->setFrame(Rect(node, name, value));
            if (name == "tag")
                return view->setTag(Integer(node, name, value));
            if (name == "alpha")
                return view->setAlpha(Number(node, name, value));
            if (name == "hidden")
                return view->setHidden(Boolean(node, name, value));
            if (name == "userInteractionEnabled")
                return view->setUserInteractionEnabled(Boolean(node, name, value));
            if (name == "backgroundColor")
                return view->setBackgroundColor(Color(node, name, value));
            if (name == "opaque")
                return view->setOpaque(Boolean(node, name, value));
            if (name == "autoresizingMask")
                return view->setAutoresizingMask(static_cast<unsigned>(Integer(node, name, value)));
            if (name == "autoresizesSubviews")
                return view->setAutoresizesSubviews(Boolean(node, name, value));
            if (name == "contentMode")
                return view->setContentMode(
                    static_cast<UIViewContentMode>(Integer(node, name, value)));
        }
        if (auto* item = dynamic_cast<UIBarButtonItem*>(&object)) {
            if (name == "title")
                return item->setTitle(value);
            if (name == "image")
                return item->setImage(Image(node, name, value));
            if (name == "style")
                return item->setStyle(
                    static_cast<UIBarButtonItemStyle>(Integer(node, name, value)));
            if (name == "enabled")
                return item->setEnabled(Boolean(node, name, value));
            if (name == "tag")
                return item->setTag(Integer(node, name, value));
        }
        if (auto* navItem = dynamic_cast<UINavigationItem*>(&object)) {
            if (name == "title")
                return navItem->setTitle(value);
            if (name == "hidesBackButton")
                return navItem->setHidesBackButton(Boolean(node, name, value));
        }
        if (auto* nav = dynamic_cast<UINavigationController*>(&object)) {
            if (name == "navigationBarHidden")
                return nav->setNavigationBarHidden(Boolean(node, name, value));
        }
        if (auto* controller = dynamic_cast<UIViewController*>(&object)) {
            if (name == "title")
                return controller->setTitle(value);
            // Accepted so that it does not reach the failure below; Build already handed every
            // attribute to initWithCoder.
            if (name == "nibName")
                return; // taken by initWithCoder:
            if (name == "modalTransitionStyle")
                return controller->setModalTransitionStyle(
                    static_cast<UIModalTransitionStyle>(Integer(node, name, value)));
        }
        // Reached only when no group above returned, so the message names the object's class and
        // the rejected property.
        Fail(node, FailureKind::InvalidOperation,
            object.Class().Name() + " has no property `" + name + "` an interface file can set");
    }

    // Creates the object named by the class attribute and registers its id. A controller then
    // receives initWithCoder with all attributes, after which the other attributes are applied as
    // properties. Each child <object> is built completely, with its own subtree, before Nest
    // attaches it to this object.
    std::shared_ptr<Object> Loader::Build(xmlNodePtr node)
    {
        auto attributes = Attributes(node);
        std::string className = attributes["class"];
        if (className.empty())
            Fail(node, FailureKind::Format, "an object without a class");
        // Checked before Create so that an unregistered class gets its own message instead of a
        // creation failure.
        if (!Runtime::FindClass(className))
            Fail(node, FailureKind::InvalidOperation, "no registered class " + className);
        std::shared_ptr<Object> object;
        try {
            object = Runtime::Create(className);
        } catch (const Failure& failure) {
            Fail(node, failure.Kind(), "cannot create " + className + ": " + failure.what());
        }
        if (auto it = attributes.find("id"); it != attributes.end()) {
            // A repeated id fails, and the object registered first keeps the id.
            if (result.byId.contains(it->second))
                Fail(node, FailureKind::Format, "id " + it->second + " is used twice");
            result.byId[it->second] = object;
        }
        // NSCoder receives the whole attribute map, class and id included, before any property
        // setter runs.
        if (auto* controller = dynamic_cast<UIViewController*>(object.get()))
            controller->initWithCoder(NSCoder(attributes));
        for (const auto& [name, value] : attributes) {
            // These three attributes are structural; role is read again below when the parent
            // places this object.
            if (name == "class" || name == "id" || name == "role")
                continue;
            try {
                ApplyProperty(node, *object, name, value);
            } catch (const Failure& failure) {
                // Failures raised through Fail already carry "file:" and are rethrown unchanged,
                // for example "Main.xml:12: property `alpha` is no number: x". Failures from
                // setters lack the prefix and get the location and property name added.
                std::string text = failure.what();
                if (text.rfind(file + ":", 0) == 0)
                    throw;
                Fail(node, failure.Kind(), "property `" + name + "`: " + text);
            }
        }
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            // Text and comment children are skipped; any other element inside an object is an
            // error.
            if (!Named(child, "object"))
                Fail(child, FailureKind::Format,
                    "unexpected element <" + Text(child->name) + "> inside an object");
            std::shared_ptr<Object> inner = Build(child);
            // Read separately from the child's attributes because the role concerns the parent. An
            // absent role gives "", which makes Nest place the child by its type.
            xmlChar* role = xmlGetProp(child, BAD_CAST "role");
            std::string roleText = Text(role);
            xmlFree(role);
            Nest(child, object, inner, roleText);
        }
        return object;
    }

    // A role is handled first: delegate and dataSource go to ConnectPlatform, and the bar item and
    // title roles go to a navigation item. Without a role, the pairing order decides placement: a
    // navigation controller collects controllers as screens, a controller takes a single view, a
    // toolbar appends bar items, a navigation bar pushes navigation items, and a view adds
    // subviews. Because of this order, a view inside a controller becomes its view and is not
    // added as a subview.
    void Loader::Nest(xmlNodePtr node, const std::shared_ptr<Object>& parent,
        const std::shared_ptr<Object>& child, const std::string& role)
    {
        auto childView = std::dynamic_pointer_cast<UIView>(child);
        auto childController = std::dynamic_pointer_cast<UIViewController>(child);
        auto childItem = std::dynamic_pointer_cast<UIBarButtonItem>(child);
        auto parentController = std::dynamic_pointer_cast<UIViewController>(parent);
        auto parentNavItem = std::dynamic_pointer_cast<UINavigationItem>(parent);

        if (!role.empty()) {
            // The child becomes the parent's delegate or data source. ConnectPlatform returns
            // false when the parent's type has no such outlet, and throws when the child has the
            // wrong type.
            if (role == "delegate" || role == "dataSource") {
                if (!ConnectPlatform(node, parent, role, child))
                    Fail(node, FailureKind::InvalidOperation,
                        parent->Class().Name() + " has no " + role);
                return;
            }
            // The target is the parent itself when it is a navigation item, or the navigationItem
            // of a parent controller. Otherwise it is null, so every role below fails.
            Ref<UINavigationItem> target = parentNavItem ? Ref<UINavigationItem>(parentNavItem)
                : parentController                       ? parentController->navigationItem()
                                                         : nullptr;
            if (target && role == "rightBarButtonItem" && childItem)
                return target->setRightBarButtonItem(childItem);
            if (target && role == "leftBarButtonItem" && childItem)
                return target->setLeftBarButtonItem(childItem);
            if (target && role == "titleView" && childView)
                return target->setTitleView(childView);
            Fail(node, FailureKind::InvalidOperation,
                "role " + role + " means nothing for a " + child->Class().Name() + " in a "
                    + parent->Class().Name());
        }
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(parent);
            nav && childController) {
            screens[nav].push_back(childController);
            return;
        }
        if (parentController && childView) {
            // A second view child fails here, since the first one has already been set.
            if (parentController->isViewLoaded())
                Fail(node, FailureKind::InvalidOperation, "a controller has one view");
            parentController->setView(childView);
            return;
        }
        if (auto toolbar = std::dynamic_pointer_cast<UIToolbar>(parent); toolbar && childItem) {
            // Copies the item list, appends, and sets it back, so the toolbar keeps its items in
            // file order.
            auto items = toolbar->items();
            items.push_back(childItem);
            toolbar->setItems(std::move(items));
            return;
        }
        // A child of a navigation bar that is not a navigation item falls through to the view case
        // below.
        if (auto bar = std::dynamic_pointer_cast<UINavigationBar>(parent)) {
            if (auto item = std::dynamic_pointer_cast<UINavigationItem>(child))
                return bar->pushNavigationItem(item);
        }
        if (auto parentView = std::dynamic_pointer_cast<UIView>(parent); parentView && childView)
            return parentView->addSubview(childView);
        Fail(node, FailureKind::InvalidOperation,
            "a " + child->Class().Name() + " cannot be placed in a " + parent->Class().Name());
    }

    // Only ids of objects that were already built resolve. Load runs all connects after every
    // object is built, so that covers the whole file.
    std::shared_ptr<Object> Loader::Find(xmlNodePtr node, const std::string& id) const
    {
        auto it = result.byId.find(id);
        if (it == result.byId.end())
            Fail(node, FailureKind::Format, "no object with id " + id);
        return it->second;
    }

    // Wires platform outlets that a class does not declare as ivars: a table's dataSource and
    // delegate, and the delegate of a navigation controller or a text field. It returns false for
    // any other source and outlet, and throws InvalidCast when the destination does not have the
    // required type.
    bool Loader::ConnectPlatform(xmlNodePtr node, const std::shared_ptr<Object>& source,
        const std::string& outlet, const std::shared_ptr<Object>& destination)
    {
        // Fail throws, so once this is called the setter below it is not reached.
        auto wrongClass = [&](const char* wanted) {
            Fail(node, FailureKind::InvalidCast,
                "outlet `" + outlet + "` of " + source->Class().Name() + " takes a " + wanted
                    + ", not a "
                    + (destination ? destination->Class().Name() : std::string("nothing")));
        };
        if (auto table = std::dynamic_pointer_cast<UITableView>(source)) {
            if (outlet == "dataSource") {
                auto ds = std::dynamic_pointer_cast<UITableViewDataSource>(destination);
                if (!ds)
                    wrongClass("UITableViewDataSource");
                table->setDataSource(ds);
                // Queued rather than reloaded now, so the table reloads once, after every connect,
                // with both its data source and delegate in place.
                tablesToLoad.push_back(table);
                return true;
            }
            if (outlet == "delegate") {
                auto d = std::dynamic_pointer_cast<UITableViewDelegate>(destination);
                if (!d)
                    wrongClass("UITableViewDelegate");
                table->setDelegate(d);
                tablesToLoad.push_back(table);
                return true;
            }
        }
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(source);
            nav && outlet == "delegate") {
            auto d = std::dynamic_pointer_cast<UINavigationControllerDelegate>(destination);
            if (!d)
                wrongClass("UINavigationControllerDelegate");
            // Held weakly by the controller: the file's objects keep it.
            nav->setDelegate(d);
            return true;
        }
        if (auto field = std::dynamic_pointer_cast<UITextField>(source);
            field && outlet == "delegate") {
            auto d = std::dynamic_pointer_cast<UITextFieldDelegate>(destination);
            if (!d)
                wrongClass("UITextFieldDelegate");
            field->setDelegate(d);
            return true;
        }
        return false;
    }

    // Resolves the source, either by its id or the owner when source is absent, and the
    // destination by id. It sets the outlet the source class declares as an ivar, after checking
    // the destination against the declared class. Example: <connect outlet="titleLabel"
    // destination="l1"/> stores object l1 in the owner's titleLabel ivar.
    void Loader::Connect(xmlNodePtr node)
    {
        auto attributes = Attributes(node);
        std::string outlet = attributes["outlet"];
        if (outlet.empty())
            Fail(node, FailureKind::Format, "a connect without an outlet");
        std::shared_ptr<Object> source;
        if (auto it = attributes.find("source"); it != attributes.end())
            source = Find(node, it->second);
        else
            source = owner;
        // The owner is null when the caller passed none, so owner-relative connects fail with
        // ArgumentNone.
        if (!source)
            Fail(node, FailureKind::ArgumentNone,
                "outlet `" + outlet + "` is connected on an owner, and there is none");
        auto destinationId = attributes.find("destination");
        if (destinationId == attributes.end())
            Fail(node, FailureKind::Format, "outlet `" + outlet + "` has no destination");
        std::shared_ptr<Object> destination = Find(node, destinationId->second);

        // A declared ivar takes precedence: an ivar named delegate is stored by SetIvar, and
        // ConnectPlatform only handles names the class does not declare.
        const IvarInfo* ivar = source->Class().FindIvar(outlet);
        if (!ivar) {
            if (ConnectPlatform(node, source, outlet, destination))
                return;
            Fail(node, FailureKind::InvalidOperation,
                "outlet `" + outlet + "` is not declared by " + source->Class().Name());
        }
        if (!destination->IsKindOfClass(ivar->DeclaredClassName()))
            Fail(node, FailureKind::InvalidCast,
                "outlet `" + outlet + "` of " + source->Class().Name() + " holds a "
                    + ivar->DeclaredClassName() + ", not a " + destination->Class().Name());
        auto controller = std::dynamic_pointer_cast<UIViewController>(source);
        auto view = std::dynamic_pointer_cast<UIView>(destination);
        // A controller's view outlet goes through setView rather than being stored directly as an
        // ivar.
        if (controller && outlet == "view" && view)
            controller->setView(view);
        else
            source->SetIvar(outlet, destination);
    }

    // Parses the bytes, checks the root, and builds top-level objects in file order while
    // gathering connects. Connects then run, after them the navigation screens, and tables are
    // reloaded last. The order matters: screens and reloads depend on objects and outlets that
    // only the earlier steps set.
    InterfaceFileObjects Loader::Load(const std::string& bytes)
    {
        XmlDocument document;
        // No network, no DTD, no entity expansion: the file is data, not a program.
        document.doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), file.c_str(),
            nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (!document.doc) {
            // libxml's printing is silenced by the flags above, so the line number comes from its
            // last recorded error, or 0 when there is none.
            const xmlError* error = xmlGetLastError();
            throw Failure(FailureKind::Format,
                file + ":" + std::to_string(error ? error->line : 0)
                    + ": not a well-formed interface file");
        }
        xmlNodePtr root = xmlDocGetRootElement(document.doc);
        if (!root || !Named(root, "interface"))
            Fail(root, FailureKind::Format, "the root element is not <interface>");

        std::vector<xmlNodePtr> connects;
        for (xmlNodePtr node = root->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (Named(node, "owner")) {
                auto attributes = Attributes(node);
                // A missing class attribute reads as empty, which skips the class check, but an
                // <owner> element still requires an owner to be passed.
                const std::string& expected = attributes["class"];
                if (!owner)
                    Fail(node, FailureKind::ArgumentNone,
                        "the file needs an owner of class " + expected);
                if (!expected.empty() && !owner->IsKindOfClass(expected))
                    Fail(node, FailureKind::InvalidCast,
                        "the owner is a " + owner->Class().Name() + ", not a " + expected);
            } else if (Named(node, "object")) {
                result.topLevelObjects.push_back(Build(node));
            } else if (Named(node, "connect")) {
                connects.push_back(node);
            } else {
                Fail(node, FailureKind::Format, "unexpected element <" + Text(node->name) + ">");
            }
        }
        // Run after every object is built, so a connect that appears before the object it names
        // still resolves.
        for (xmlNodePtr node : connects)
            Connect(node);
        // The map is keyed by pointer, so controllers are visited in pointer order, but each
        // receives its own screens in file order.
        for (auto& [nav, controllers] : screens)
            nav->setViewControllers(controllers, false);
        // Deduplicates by raw pointer: a table with both a data source and a delegate is queued
        // twice but reloaded once, at the position it was first queued.
        std::set<UITableView*> loaded;
        for (const auto& table : tablesToLoad) {
            if (loaded.insert(table.get()).second)
                table->reloadData();
        }
        return std::move(result);
    }

} // namespace

// Must run on the main thread. Platform classes are registered before parsing so that Build can
// find them by name. The file is read whole in binary mode, and only its file name is used in
// messages.
InterfaceFileObjects LoadInterfaceFileAtPath(
    const std::filesystem::path& path, const std::shared_ptr<Object>& owner)
{
    CALYXO_ASSERT_MAIN_THREAD();
    RegisterPlatformClasses();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure(
            FailureKind::Io, "interface file " + path.filename().string() + " cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Loader loader(path.filename().string(), owner);
    return loader.Load(bytes.str());
}

// Asks the bundle for the resource name with type xml under interface, and fails with Io when it
// is absent; the load itself is done by LoadInterfaceFileAtPath.
InterfaceFileObjects LoadInterfaceFile(
    std::string_view name, const std::shared_ptr<Object>& owner, const NSBundle& bundle)
{
    auto path = bundle.pathForResource(name, "xml", "interface");
    if (!path)
        throw Failure(
            FailureKind::Io, "no interface file " + std::string(name) + ".xml in the bundle");
    return LoadInterfaceFileAtPath(*path, owner);
}

// Registers each platform class with the runtime so that the class attribute of an <object> can
// name it, delegate and data source types included.
void RegisterPlatformClasses()
{
    RegisterClasses<UIView, UIWindow, UIControl, UIButton, UILabel, UIImageView, UITextField,
        UITextFieldDelegate, UISlider, UISwitch, MPVolumeView, UIScrollView, UITableView,
        UITableViewCell, UITableViewDataSource, UITableViewDelegate, UITableViewSource, UIToolbar,
        UIBarButtonItem, UIActivityIndicatorView, UINavigationItem, UINavigationBar,
        UIViewController, UITableViewController, UINavigationController,
        UINavigationControllerDelegate, UIAlertView, UIAlertViewDelegate, UIApplication,
        UIApplicationDelegate, UIDatePicker, UIWebView, UIImagePickerController,
        UIImagePickerControllerDelegate>();
}

} // namespace platform
