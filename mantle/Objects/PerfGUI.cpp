/*
 * Feeds one sample per frame into a histogram and draws it from a GUI callback that is connected
 * while the component is enabled. Settings reach the graph through ApplySettings, on enabling and
 * on validation, so a setter alone does not change the graph's limits.
 */
#include "mantle/Objects/PerfGUI.h"

#include <utility>

#include "engine/gui/Gui.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/MeGUI.h"

namespace Larkspan::Mantle {

void PerfGUI::SetCustomSampler(Sampler sampler) {
    if (sampler) {
        m_CustomSampleGetter = std::move(sampler);
        m_SampleType = SampleType::Custom;
    } else {
        // A callable stands in for an empty sampler, because invoking an empty std::function
        // throws.
        m_CustomSampleGetter = [] { return 0.0f; };
    }
}

float PerfGUI::GetSample() const {
    switch (m_SampleType) {
        case SampleType::RAM: return DeviceSpy::CurrentRAM();
        case SampleType::Custom: return m_CustomSampleGetter();
        default: return DeviceSpy::CurrentFPS();
    }
}

bool PerfGUI::CheckCanDraw() const {
    return m_DrawOptions != Histogram::None && m_MaxSampleCount > 0 && m_SamplePeriod.Ticks > 0 &&
           !Colors::IsClear(m_Line) && !AABBs::ApproximatelyZero(m_Placement);
}

void PerfGUI::ApplySettings() {
    m_Graph.MaxSampleCount(m_MaxSampleCount);
    m_Graph.Ceiling(static_cast<float>(m_InitialCeiling));
    m_Graph.Floor(static_cast<float>(m_InitialFloor));
    m_Graph.SamplePeriod(m_SamplePeriod);
}

void PerfGUI::OnValidate() { ApplySettings(); }

void PerfGUI::onEnable() {
    if (!CheckCanDraw()) {
        MConsole::Log("skipping FPS histogram due to configuration!", this);
        // Returning here leaves the drawer unconnected and the graph without settings.
        setEnabled(false);
        return;
    }
    ApplySettings();
    m_CountdownAutosize = m_AutosizeInterval;
    m_Drawer.connection = engine::Gui::addDrawer([this] { OnGUI(); });
}

// The drawer captures this, so it must not stay connected once the component stops.
void PerfGUI::onDisable() { m_Drawer.connection.disconnect(); }

void PerfGUI::onUpdate() {
    m_Graph.SampleValue(GetSample());
    // A non-positive interval turns refitting off, while sampling goes on.
    if (m_AutosizeInterval.Ticks <= 0) return;
    m_CountdownAutosize.IncrementFrame(-1);
    if (m_CountdownAutosize.Ticks > 0) return;
    m_CountdownAutosize = m_AutosizeInterval;
    // The oldest sample is left out of the fit: it may be about to leave the ring.
    m_Graph.RecalulateHeight(1);
}

void PerfGUI::OnGUI() {
    AABBs::Rect screen;
    // Scaling comes first so that the tap test and the drawing use the same coordinates.
    MeGUI::NormalizeGUIScale(m_ReferenceScreenSize, screen);
    if (MeGUI::IsTapped(m_Placement)) m_DrawOptions ^= Histogram::StdDev;
    m_Graph.DrawOnGUI(m_Placement, m_Line, m_Background, m_DrawOptions);
}

}  // namespace Larkspan::Mantle
