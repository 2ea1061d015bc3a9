/*
 * Downloads the web editor's page of one table, turns it into a model, and moves that model to and
 * from CSV and out to a local page opened in the browser. StartDownload launches a coroutine that
 * waits for the response and hands it to OnDownloadFinished, which parses the body and reports to
 * the caller's callback. The model is the state the methods share: it is null until ParseHtml
 * builds it, and until then the methods that save, load, look up or open it log an error and
 * return.
 */
#include "framework/tools/FlightHtmlHelper.h"

#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/HttpRequest.h"
#include "framework/save/FileHelper.h"
#include "framework/save/Paths.h"
#include "framework/util/SceneObjectApi.h"

#include "engine/csv/Csv.h"
#include "engine/http/WebRequest.h"
#include "engine/io/FilePaths.h"
#include "engine/io/Files.h"
#include "engine/loop/Application.h"
#include "engine/routine/Routine.h"


namespace Larkspan {

namespace {

// Shared by the coroutine and the response callback, so it outlives whichever of the two goes
// first.
struct PendingPage {
    bool done = false;
    engine::WebResponse response;
};

// Awaited as a named object: the compiler we build with mishandles non-trivial temporaries
// (a lambda holding a shared pointer) in an await expression when the frame is destroyed.
struct Arrival {
    // Not an owner: the coroutine's own shared pointer keeps the page alive while this is awaited.
    const PendingPage* pending;
    bool keepWaiting() const { return !pending->done; }
};

// The address is taken by value so that the coroutine frame holds its own copy, whenever the body
// runs.
engine::Routine DownloadRoutine(std::string url) {
    auto pending = std::make_shared<PendingPage>();
    engine::WebRequest::get(url)
        .setTimeout(FlightHtmlHelper::REQUEST_TIME_OUT)
        .send([pending](const engine::WebResponse& response) {
            // The response is stored before the flag is raised, since the waiting coroutine reads
            // it once done is true.
            pending->response = response;
            pending->done = true;
        });
    Arrival arrival{pending.get()};
    co_await arrival;
    const engine::WebResponse& r = pending->response;
    // Empty on success; a failure with code 404 and error text "x" gives "404:x".
    std::string error = r.isSuccess() ? "" : std::to_string(r.code) + ":" + r.error;
    FlightHtmlHelper::Instance().OnDownloadFinished(r.isSuccess(), r.body, error);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search resumes after the inserted text. The view page's address itself ends in
    // "viewData.php", so searching from the same position would find it again and never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The documents directory, or the process's current directory when there is none.
std::string pageDirectory() {
    try {
        std::string documents = Paths::DocumentsDirectory();
        if (!documents.empty() && engine::Files::directoryExists(documents)) return documents;
    } catch (const std::exception& e) {
        LsDebug::LogWarning("FlightHtmlHelper: no documents directory, " + std::string(e.what()));
    }
    // Also reached when the documents path is empty or names no existing directory.
    return engine::FilePaths::currentDirectory().value;
}

}  // namespace

std::string FlightHtmlHelper::ViewDataUrl() { return HttpRequest::ResolveEndpoint(TrellisConsts::Stored(VIEW_DATA_CONST)); }

bool FlightHtmlHelper::RequireModel(const char* operation) const {
    if (flightHtmlData) return true;
    LsDebug::LogError(std::string("FlightHtmlHelper.") + operation +
                      ": No HTML information, Please invoke the Init method.");
    return false;
}

void FlightHtmlHelper::StartDownload(const std::string& url, FinishCallback callback) {
    finishCallback = std::move(callback);
    // Dropping the old model makes IsDownloaded false until the new page is parsed, and pointers
    // obtained from it become invalid.
    flightHtmlData.reset();
    SceneObjectApi::LsStartCoroutine(GlobalContext::Instance(), DownloadRoutine(url));
}

void FlightHtmlHelper::OnDownloadFinished(bool isSuccess, const std::string& result, const std::string& error) {
    // Taken out of the member before it is called, so it runs once and may itself call
    // StartDownload without its new callback being cleared here.
    FinishCallback once = std::move(finishCallback);
    finishCallback = nullptr;
    if (isSuccess) {
        ParseHtml(result);
        if (once) once(true);
        return;
    }
    // The page's length only: an error page of the web editor may echo the session.
    LsDebug::LogErrorFormat("", "FlightHtmlHelper: error={0},result length={1}", error,
                            static_cast<long long>(result.size()));
    if (once) once(false);
}

void FlightHtmlHelper::ParseHtml(const std::string& text) {
    // The downloaded page itself is never written to disk: only the model goes into pages.
    // Until the view page's address is configured the page's own relative links are the best
    // there is: replaced by nothing, the form would submit to the wrong page.
    std::string viewDataUrl = ViewDataUrl();
    if (viewDataUrl.empty())
        LsDebug::LogWarning(std::string("FlightHtmlHelper: no view page address (") + VIEW_DATA_CONST +
                            "), the page's links stay relative");
    originalHtmlText = viewDataUrl.empty() ? text : replaceAll(text, "viewData.php", viewDataUrl);
    // Replaces any earlier model, so pointers from HtmlData or FindValueData must be fetched
    // again.
    flightHtmlData = std::make_unique<FlightHtmlData>();
    flightHtmlData->ParseHtml(originalHtmlText);
}

std::string FlightHtmlHelper::GetCsvText() const { return flightHtmlData ? flightHtmlData->ToCsvText() : ""; }

void FlightHtmlHelper::SaveCsv(const std::string& directory, const std::string& filename) {
    if (!RequireModel("SaveCsv")) return;
    FileHelper::SaveFile(directory, filename, GetCsvText(), false);
}

void FlightHtmlHelper::ParseCsv(const std::string& directory, const std::string& filename) {
    if (!RequireModel("ParseCsv")) return;
    std::optional<std::string> text = FileHelper::LoadFile(directory, filename, false);
    // A file that yields no text is parsed as empty CSV.
    flightHtmlData->ParseCsv(engine::readCsv(text.value_or(""), ','));
}

void FlightHtmlHelper::ParseCsvText(const std::string& csvText) {
    if (!RequireModel("ParseCsvText")) return;
    flightHtmlData->ParseCsv(engine::readCsv(csvText, ','));
}

void FlightHtmlHelper::OpenSubmittableHtml() {
    if (!RequireModel("OpenSubmittableHtml")) return;
    std::string directory = pageDirectory();
    FileHelper::SaveFile(directory, SUBMITTABLE_FILE, flightHtmlData->ToHtmlText(), false);
    std::string path = engine::FilePaths::absolute(engine::Files::join(directory, SUBMITTABLE_FILE)).value;
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    engine::Application::openUrl("file:///" + path);
}

FlightHtmlValueData* FlightHtmlHelper::FindValueData(const std::string& key, const std::string& columnName) {
    if (!RequireModel("FindValueData")) return nullptr;
    return flightHtmlData->FindValueData(key, columnName);
}

}  // namespace Larkspan
