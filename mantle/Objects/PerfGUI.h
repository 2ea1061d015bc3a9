#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/event/Signal.h"
#include "mantle/Abstract/MComponent.h"
#include "mantle/Runtime/Histogram.h"
#include "mantle/Static/AABBs.h"
#include "mantle/Static/Colors.h"
#include "mantle/Types/TimeInterval.h"

namespace Larkspan::Mantle {

// A scene component that samples one figure a frame (frame rate, memory in use or a custom
// figure) into a Histogram and draws it as a small graph in a corner of the debug GUI; a tap on
// the graph toggles its deviation line and label. Settings that cannot draw disable it.
class PerfGUI : public MComponent {
public:
    enum class SampleType : std::int32_t { FPS = 0, RAM = 1, Custom = 2 };
    using Sampler = std::function<float()>;

    Histogram::Draw DrawOptions() const { return m_DrawOptions; }
    void DrawOptions(Histogram::Draw options) { m_DrawOptions = options; }
    const AABBs::Rect& Placement() const { return m_Placement; }
    void Placement(const AABBs::Rect& placement) { m_Placement = placement; }
    Color32 Background() const { return m_Background; }
    void Background(Color32 color) { m_Background = color; }
    Color32 Line() const { return m_Line; }
    void Line(Color32 color) { m_Line = color; }
    TimeInterval AutosizeInterval() const { return m_AutosizeInterval; }
    void AutosizeInterval(TimeInterval interval) { m_AutosizeInterval = interval; }
    SampleType Type() const { return m_SampleType; }
    void Type(SampleType type) { m_SampleType = type; }
    const Histogram& Graph() const { return m_Graph; }

    // The scene's stored settings that Apply hands the graph.
    std::int32_t MaxSampleCount() const { return m_MaxSampleCount; }
    void MaxSampleCount(std::int32_t count) { m_MaxSampleCount = count; }
    std::int32_t InitialCeiling() const { return m_InitialCeiling; }
    void InitialCeiling(std::int32_t ceiling) { m_InitialCeiling = ceiling; }
    std::int32_t InitialFloor() const { return m_InitialFloor; }
    void InitialFloor(std::int32_t floor) { m_InitialFloor = floor; }
    TimeInterval SamplePeriod() const { return m_SamplePeriod; }
    void SamplePeriod(TimeInterval period) { m_SamplePeriod = period; }
    engine::Vector2 ReferenceScreenSize() const { return m_ReferenceScreenSize; }
    void ReferenceScreenSize(engine::Vector2 size) { m_ReferenceScreenSize = size; }

    // A sampler makes the type Custom; none samples 0 again and leaves the type.
    void SetCustomSampler(Sampler sampler);
    float GetSample() const;
    bool CheckCanDraw() const;
    // Hands the settings to the graph; also after an edit of the settings.
    void OnValidate();
    // One GUI event: scale, tap, draw.
    void OnGUI();

protected:
    void onEnable() override;
    void onUpdate() override;
    void onDisable() override;

private:
    void ApplySettings();

    Histogram::Draw m_DrawOptions = Histogram::Default;
    AABBs::Rect m_Placement{8, 8, 180, 60};
    Color32 m_Background = Colors::Background;
    Color32 m_Line = Colors::Success;
    TimeInterval m_AutosizeInterval = TimeInterval::OfSeconds(1.6);
    engine::Vector2 m_ReferenceScreenSize{362, 643};
    SampleType m_SampleType = SampleType::FPS;
    std::int32_t m_MaxSampleCount = 40;
    std::int32_t m_InitialCeiling = 75;
    std::int32_t m_InitialFloor = 15;
    TimeInterval m_SamplePeriod = TimeInterval::OfSeconds(0.75);
    TimeInterval m_CountdownAutosize = TimeInterval::Zero;
    Histogram m_Graph;
    Sampler m_CustomSampleGetter = [] { return 0.0f; };
    // A copy (of a template) connects its own drawer when it is enabled.
    struct DrawerConnection {
        engine::ScopedConnection connection;
        DrawerConnection() = default;
        DrawerConnection(const DrawerConnection&) {}
        DrawerConnection& operator=(const DrawerConnection&) { return *this; }
    };
    DrawerConnection m_Drawer;
};

}  // namespace Larkspan::Mantle
