/*
 * Shows a long list through a small pool of row objects. Changes to the items only raise
 * m_ItemsChanged; refresh, run at each late update and at once by clear, sizes the content, works
 * out from the scroll offset which item indices are in view, and gives rows that have left the
 * view to the indices that came in. The index kept in each row records what it shows, with -1 for
 * a free one.
 */
#include "engine/ui/RecyclingListView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

// Only the settings are copied: the copy starts with no items and makes its own rows.
RecyclingListView::RecyclingListView(const RecyclingListView& other)
    : Component(other), m_Template(other.m_Template), m_RowHeight(other.m_RowHeight), m_Spacing(other.m_Spacing) {}

void RecyclingListView::setRowTemplate(SceneObject* row) {
    if (row && !row->getComponent<ListViewRow>()) {
        Log::error("A list row template needs a ListViewRow component", this);
        return;
    }
    m_Template = Handle<SceneObject>(row);
    m_ItemsChanged = true;
}

float RecyclingListView::rowHeight() const {
    // A set height wins, then the template's, then a fixed one. The result stays above zero, which
    // refresh needs because it divides by the pitch.
    if (m_RowHeight > 0) return m_RowHeight;
    if (SceneObject* t = m_Template.get())
        if (auto* rt = t->getComponent<RectTransform>(); rt && rt->sizeDelta().y > 0) return rt->sizeDelta().y;
    return 100;
}

ScrollRect* RecyclingListView::scrollRect() const { return getComponent<ScrollRect>(); }

void RecyclingListView::addItems(std::vector<std::any> items) {
    for (auto& i : items) m_Items.push_back(std::move(i));
    m_ItemsChanged = true;
}

void RecyclingListView::addItem(std::any item) {
    m_Items.push_back(std::move(item));
    m_ItemsChanged = true;
}

void RecyclingListView::setItems(std::vector<std::any> items) {
    m_Items = std::move(items);
    m_ItemsChanged = true;
}

void RecyclingListView::clear() {
    m_Items.clear();
    m_ItemsChanged = true;
    // Hides the rows now instead of at the next late update.
    refresh();
}

std::vector<ListViewRow*> RecyclingListView::visibleRows() const {
    std::vector<ListViewRow*> out;
    for (auto& r : m_Rows)
        if (r && r->m_ItemIndex >= 0) out.push_back(r.get());
    // m_Rows is in order of creation, which recycling soon makes different from the order on
    // screen.
    std::sort(out.begin(), out.end(), [](ListViewRow* a, ListViewRow* b) { return a->m_ItemIndex < b->m_ItemIndex; });
    return out;
}

void RecyclingListView::onLateUpdate() { refresh(); }

void RecyclingListView::refresh() {
    ScrollRect* scroll = scrollRect();
    RectTransform* content = scroll ? scroll->content() : nullptr;
    // m_ItemsChanged stays raised here, so the rows are filled once there is a content.
    if (!content) return;
    const float pitch = rowHeight() + m_Spacing;
    const int count = static_cast<int>(m_Items.size());

    // The content hangs from the top of the view and is as tall as the rows.
    content->setAnchorMin({0, 1});
    content->setAnchorMax({1, 1});
    // With the pivot on the top edge, a new height grows the content downwards and leaves its top
    // in place.
    content->setPivot({0.5f, 1});
    Vector2 size = content->sizeDelta();
    // Spacing lies between rows only: 3 rows of 100 with 10 between them are 3 * 110 - 10 = 320
    // high.
    content->setSizeDelta({size.x, count > 0 ? count * pitch - m_Spacing : 0});

    Rect view = scroll->viewBounds();
    Rect bounds = scroll->contentBounds();
    // How far the content's top has gone above the view's. Content pulled down below the top
    // counts as 0.
    float scrolled = std::max(0.0f, bounds.yMax() - view.yMax());
    if (!m_ItemsChanged && scrolled == m_LastScroll) return;
    m_LastScroll = scrolled;

    // With a pitch of 110, an offset of 250 and a view 300 high, first is floor(2.27) = 2 and last
    // is ceil(5) - 1 = 4. An empty list gets last = -1, so every row is freed.
    int first = count > 0 ? std::clamp(static_cast<int>(std::floor(scrolled / pitch)), 0, count - 1) : 0;
    int last = count > 0 ? std::clamp(static_cast<int>(std::ceil((scrolled + view.height) / pitch)) - 1, 0, count - 1) : -1;
    // Only the gap below the first row may be in view: at an offset of 325, row 2 ends at 320, so
    // the list starts with row 3.
    if (last >= first && first * pitch + rowHeight() <= scrolled) ++first;

    // Rows destroyed elsewhere go first, since the loop below uses each handle unchecked.
    std::erase_if(m_Rows, [](const Handle<ListViewRow>& r) { return !r; });
    // Rows whose item is still in view keep it, unless the items changed.
    std::vector<ListViewRow*> free;
    std::vector<bool> shown(static_cast<size_t>(std::max(count, 0)), false);
    for (auto& r : m_Rows) {
        int i = r->m_ItemIndex;
        if (!m_ItemsChanged && i >= first && i <= last && !shown[static_cast<size_t>(i)])
            shown[static_cast<size_t>(i)] = true;
        else
            free.push_back(r.get());
    }
    // Collected before the indices are reset, while a row that was showing an item can still be
    // told from one already hidden.
    std::vector<ListViewRow*> needHide;
    for (ListViewRow* r : free)
        if (r->m_ItemIndex >= 0) needHide.push_back(r);
    for (ListViewRow* r : free) r->m_ItemIndex = -1;
    // Lowered before the callbacks at the end, so a change they make to the items raises it again
    // for the next refresh.
    m_ItemsChanged = false;

    std::vector<Handle<ListViewRow>> updated;
    for (int i = first; i <= last; ++i) {
        if (shown[static_cast<size_t>(i)]) continue;
        ListViewRow* row = nullptr;
        if (!free.empty()) {
            row = free.front();
            free.erase(free.begin());
            std::erase(needHide, row);
        } else if (SceneObject* t = m_Template.get()) {
            SceneObject* copy = SceneObject::instantiate(*t, &content->sceneObject());
            if (!copy) continue;
            copy->setActive(true);
            row = copy->getComponent<ListViewRow>();
            if (!row) continue;
            m_Rows.emplace_back(row);
        } else {
            continue;
        }
        row->m_ItemIndex = i;
        if (auto* rt = row->getComponent<RectTransform>()) {
            rt->setAnchorMin({0, 1});
            rt->setAnchorMax({1, 1});
            rt->setPivot({0.5f, 1});
            rt->setSizeDelta({0, rowHeight()});
            // Positions count down from the content's top: row 3 at a pitch of 110 sits at -330.
            rt->setAnchoredPosition({0, -i * pitch});
        }
        updated.emplace_back(row);
    }
    // Called last: a row's callbacks may touch the list.
    std::vector<Handle<ListViewRow>> hide(needHide.begin(), needHide.end());
    for (auto& r : hide)
        if (r) r->hide();
    for (auto& r : updated)
        if (r && r->m_ItemIndex >= 0) r->updateItemData(m_Items[static_cast<size_t>(r->m_ItemIndex)]);
}

}  // namespace engine
