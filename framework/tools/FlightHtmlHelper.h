#pragma once

#include "framework/core/Singleton.h"
#include "framework/tools/FlightHtmlData.h"

#include <functional>
#include <memory>
#include <string>

namespace Larkspan {

// Developer tool: edits one table of the web flight editor outside the app's flow. It downloads
// the editor's page of a table, keeps it as a model, converts it to and from CSV, and writes a
// page of its own with the edited values for the developer to submit from a browser.
class FlightHtmlHelper : public Singleton<FlightHtmlHelper> {
public:
    static constexpr int REQUEST_TIME_OUT = 30;
    static constexpr const char* SUBMITTABLE_FILE = "trellisTemp.html";
    // Stored (enciphered) address of the web editor's view page, ending "/larkspanFlights/viewData.php".
    static constexpr const char* VIEW_DATA_CONST = "FLIGHT_VIEW_DATA_URL";

    using FinishCallback = std::function<void(bool)>;

    const FlightHtmlData* HtmlData() const { return flightHtmlData.get(); }
    FlightHtmlData* HtmlData() { return flightHtmlData.get(); }
    bool IsDownloaded() const { return flightHtmlData != nullptr; }

    void StartDownload(const std::string& url, FinishCallback finishCallback);
    void OnDownloadFinished(bool isSuccess, const std::string& result, const std::string& error);
    // Builds the model from a page's text, with its view-page links made absolute.
    void ParseHtml(const std::string& text);

    std::string GetCsvText() const;
    void SaveCsv(const std::string& directory, const std::string& filename);
    void ParseCsv(const std::string& directory, const std::string& filename);
    void ParseCsvText(const std::string& csvText);
    // Writes the model's page to "trellisTemp.html" in the documents directory and opens it.
    void OpenSubmittableHtml();
    FlightHtmlValueData* FindValueData(const std::string& key, const std::string& columnName);

    static std::string ViewDataUrl();

private:
    friend class Singleton<FlightHtmlHelper>;
    FlightHtmlHelper() = default;
    bool RequireModel(const char* operation) const;

    FinishCallback finishCallback;
    std::string originalHtmlText;
    std::unique_ptr<FlightHtmlData> flightHtmlData;
};

}  // namespace Larkspan
