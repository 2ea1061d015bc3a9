#pragma once

#include "engine/core/Component.h"

#include <functional>

namespace Larkspan {

// Base of popups built in the game's own UI from a template object. Callers create a copy with
// template.CreatePopup() and arm it with InitAction on the copy.
class BasePopup : public engine::Component {
public:
    using Action = std::function<void()>;

    // Set on the template: destroy the popup's object when it hides.
    bool onHideAutoDestroy = false;

    virtual void InitAction(Action accept, Action cancel, Action close);
    // Bound to the popup's buttons: the matching action when set, then HidePopup. The actions are
    // kept, so a popup shown again calls them again.
    virtual void OnClickAccept();
    virtual void OnClickCancel();
    virtual void OnClickClose();
    // The transform under which copies of this popup are placed.
    virtual engine::Transform* GetParentTransform() = 0;
    // Called on the template: a copy of its object at the origin with no rotation, placed under
    // GetParentTransform() keeping its local placement.
    virtual BasePopup* CreatePopup();
    virtual void HidePopup();

protected:
    Action acceptAction;
    Action cancelAction;
    Action closeAction;
};

}  // namespace Larkspan
