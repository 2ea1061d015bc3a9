/*
 * Fetches this device's credits and passes them on. GetRedeemCredit queues a callback and sends
 * the request; OnRedeemFinished takes the whole queue, reads the reply into a list and reports
 * each credit to every waiting callback. Reporting records nothing: the receiver must call
 * MarkCreditApplied once a credit has taken effect, or the next request may report it again.
 * Callbacks queue up, while the finish callback and the device id are single values set by the
 * latest call.
 */
#include "online/redeem/RedeemCreditHelper.h"

#include "engine/crypto/Crypto.h"
#include "engine/json/Json.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"
#include "framework/core/TrellisConsts.h"
#include "framework/http/FormFields.h"
#include "framework/http/HttpRequest.h"
#include "framework/http/ResultParser.h"
#include "framework/privacy/PrivacyHelper.h"
#include "framework/save/SaveDataHelper.h"
#include "framework/util/AlertViewHelper.h"
#include "framework/util/ApplicationInfo.h"
#include "framework/util/ParseApi.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Larkspan {

namespace {

const engine::Value& Required(const engine::ValueMap& entry, const char* key) {
    const engine::Value* value = entry.find(key);
    // Caught in OnRedeemFinished, where one missing key fails the whole reply.
    if (!value) throw std::runtime_error(std::string("The given key '") + key + "' was not present in the dictionary.");
    return *value;
}

// The server's own id when it sends one; otherwise the entry's whole text, so the same credit
// read again is known again.
std::string CreditId(const engine::ValueMap& entry) {
    if (const engine::Value* id = entry.find("id")) {
        const std::string text = ParseApi::TextForm(*id);
        // An empty id counts as none and falls through to the hash below.
        if (!text.empty()) return text;
    }
    engine::Outcome<std::string> text = engine::Json::write(engine::Value(entry));
    // The hash covers every field, so two entries that differ only in amount, 50 and 100, are
    // different credits.
    return engine::md5Hex(text ? text.value() : std::string());
}

struct Credit {
    std::string type;
    int amount = 0;
    std::string metaData;
    std::string id;
};

}  // namespace

// Has to run before the first request: the app name from here is sent to the server and later
// compared with each entry.
void RedeemCreditHelper::Initialize() { platform = GlobalContext::Environment().Android(); }

engine::RoutineHandle RedeemCreditHelper::GetRedeemCredit(RedeemCreditCallback callback, FinishCallback finishCallback,
                                                          const std::optional<std::string>& customUdid) {
    onRedeemCreditCallback.push_back(std::move(callback));
    onFinishCallback = std::move(finishCallback);
    // Kept in a member because the reply's entries are checked against the same id that was sent.
    udid = customUdid ? *customUdid : ApplicationInfo::Udid();
    FormFields fields{{APP_NAME, platform.appName}, {UID, udid}};
    return HttpRequest::Request(
        TrellisConsts::API_REDEEM_CREDITS(), fields, platform,
        [](bool isSuccess, const std::string& result, const std::string& error) {
            RedeemCreditHelper::Instance().OnRedeemFinished(isSuccess, result, error);
        },
        REQUEST_TIME_OUT, true);
}

void RedeemCreditHelper::ReportFailure(std::vector<RedeemCreditCallback>& waiting) {
    // The empty type is what tells a failure from a credit, so receivers should test it before
    // using the amount.
    for (RedeemCreditCallback& callback : waiting)
        if (callback) callback("", 0, "", "");
}

void RedeemCreditHelper::OnRedeemFinished(bool isSuccess, const std::string& result, const std::string& error) {
    // The queue is moved out before any callback runs. One that calls GetRedeemCredit again is
    // then queued for the next reply and does not change the list being walked.
    std::vector<RedeemCreditCallback> waiting = std::move(onRedeemCreditCallback);
    onRedeemCreditCallback.clear();
    if (!isSuccess) {
        // Replies list the device's id: they are logged by their length only.
        LsDebug::LogErrorFormat(TAG, "Redeem credit failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), error);
        // A failure returns without running the finish callback, so callers must also take the
        // empty report as the end of the request.
        ReportFailure(waiting);
        return;
    }

    // Every entry is read before any is reported, so a malformed reply reports nothing.
    std::vector<Credit> credits;
    try {
        for (const std::optional<engine::ValueMap>& entry : ResultParser::ParseDictionaryList(result)) {
            if (!entry) throw std::runtime_error("Specified cast is not valid: a credit is no object");
            // An entry for another app or device, or one already claimed, is skipped and not an
            // error. It must still carry the keys read up to that point, since a missing one
            // throws.
            if (ParseApi::TextForm(Required(*entry, "appName")) != platform.appName) continue;
            if (ParseApi::TextForm(Required(*entry, "uid")) != udid) continue;
            if (ParseApi::TextForm(Required(*entry, "claimed")) != "0") continue;
            Credit credit;
            credit.type = ParseApi::TextForm(Required(*entry, "type"));
            credit.amount = ParseApi::ParseObject<int>(Required(*entry, "amount"));
            credit.metaData = ParseApi::TextForm(Required(*entry, "metaData"));
            credit.id = CreditId(*entry);
            // The server may go on listing a credit that was used, so the saved ids decide here
            // whether it is new.
            if (IsCreditApplied(credit.id)) continue;
            credits.push_back(std::move(credit));
        }
    } catch (const std::exception& e) {
        LsDebug::LogErrorFormat(TAG, "Parse redeem credit failed: result length = {0}, error = {1}",
                                static_cast<long long>(result.size()), LsDebug::Reason(e));
        ReportFailure(waiting);
        return;
    }

    for (const Credit& credit : credits) {
        // Lowered only for the comparison, so "OptOut" is recognised too; the callbacks get the
        // type as it was sent.
        std::string lowered = credit.type;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lowered == "optout") {
            // Set before the callbacks run, so they already find the user opted out.
            PrivacyHelper::Instance().SetIsOptOut(true);
            AlertViewHelper::Instance().ShowAlertView("Thank you!", "You are now opted out!", "OK", nullptr);
        }
        for (RedeemCreditCallback& callback : waiting)
            if (callback) callback(credit.type, credit.amount, credit.metaData, credit.id);
    }
    // Reached also when no credit was left to report, so finishing means the reply was read, not
    // that something was granted. Cleared before the call so that a request started from inside it
    // can set its own.
    FinishCallback finish = std::move(onFinishCallback);
    onFinishCallback = nullptr;
    if (finish) finish();
}

void RedeemCreditHelper::MarkCreditApplied(const std::string& creditId) {
    // Marking twice is harmless: a known id is not added again, so the saved list does not grow
    // with repeats.
    if (creditId.empty() || IsCreditApplied(creditId)) return;
    SaveDataHelper& save = SaveDataHelper::Instance();
    std::vector<std::string> applied = save.GetList<std::string>(APPLIED_CREDITS_KEY, {});
    applied.push_back(creditId);
    save.SetList<std::string>(APPLIED_CREDITS_KEY, applied);
}

bool RedeemCreditHelper::IsCreditApplied(const std::string& creditId) const {
    // Read from the save on each call, so a credit marked a moment ago counts at once.
    const std::vector<std::string> applied = SaveDataHelper::Instance().GetList<std::string>(APPLIED_CREDITS_KEY, {});
    return std::find(applied.begin(), applied.end(), creditId) != applied.end();
}

}  // namespace Larkspan
