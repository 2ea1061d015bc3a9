#pragma once

#include <any>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class ScrollRect;
class SceneObject;

// The view of one row of a recycling list: the list hands it an item when the row comes into
// view (or its item changes) and hides it when no item needs it. Items are whatever the screen
// pushed; a row ignores items of a kind it does not draw.
class ListViewRow : public Component {
public:
    virtual void updateItemData(const std::any& item) = 0;
    virtual void hide() = 0;

    // The item it shows, -1 when hidden.
    int itemIndex() const { return m_ItemIndex; }

private:
    friend class RecyclingListView;
    int m_ItemIndex = -1;
};

// A vertical list of equal rows inside the scroll rect on the same object that makes only the
// rows in view: a row object is copied from the template for each row visible at once (plus
// one), placed under the scroll rect's content, and handed from item to item as the list
// scrolls. The content's height follows the item count.
class RecyclingListView : public Component {
public:
    RecyclingListView() = default;
    RecyclingListView(const RecyclingListView& other);

    // The row object to copy; it must carry a ListViewRow. Its height is the row height unless
    // one is set.
    void setRowTemplate(SceneObject* row);
    void setRowHeight(float height) { m_RowHeight = height; }
    void setSpacing(float spacing) { m_Spacing = spacing > 0 ? spacing : 0; }
    float rowHeight() const;

    void addItems(std::vector<std::any> items);
    void addItem(std::any item);
    void setItems(std::vector<std::any> items);
    void clear();
    std::size_t itemCount() const { return m_Items.size(); }
    const std::any& item(std::size_t index) const { return m_Items.at(index); }

    // Rows showing an item, top to bottom.
    std::vector<ListViewRow*> visibleRows() const;
    // Every row object made so far (shown or hidden).
    std::size_t rowObjectCount() const { return m_Rows.size(); }
    // Brings the rows up to date now (the frame does it after the updates).
    void refresh();

protected:
    void onLateUpdate() override;

private:
    ScrollRect* scrollRect() const;

    Handle<SceneObject> m_Template;
    float m_RowHeight = 0;
    float m_Spacing = 0;
    std::vector<std::any> m_Items;
    std::vector<Handle<ListViewRow>> m_Rows;
    bool m_ItemsChanged = false;
    float m_LastScroll = -1;
};

}  // namespace engine
