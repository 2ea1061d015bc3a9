/*
 * Reads the text of a server reply into a result record or into payload maps. Each public reader
 * parses the text anew through readObject, and a reply of the wrong shape is raised as
 * EnvelopeError and turned into a return value by that reader's own catch block. ReadEnvelope
 * fills the record that ParseResult made and judges success; the two payload readers look at
 * "result" alone and don't check the status, so a caller decides on the record first. The calls
 * share no state and can run in any order.
 */
#include "framework/http/ResultParser.h"

#include "framework/core/LsDebug.h"

#include "engine/json/Json.h"

#include <stdexcept>

namespace Larkspan {

namespace {

// The catch blocks below name this type alone, so a new check must throw it to end up in the
// record or the log line.
struct EnvelopeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Valid JSON is not enough: a top-level array such as [1,2] parses but is refused here, which lets
// the callers use asMap without checking again.
engine::Value readObject(const std::string& text) {
    engine::Outcome<engine::Value> parsed = engine::Json::parse(text);
    if (!parsed) throw EnvelopeError("Invalid JSON: " + parsed.error());
    if (!parsed->isMap()) throw EnvelopeError(std::string("Top level is ") + engine::kindName(parsed->kind()) +
                                              ", not an object");
    return std::move(parsed).value();
}

// A text member of the error object: present, and a text or null (null gives none).
std::string errorField(const engine::ValueMap& error, const char* key) {
    // A missing key and a null differ: {"code":null} gives an empty text, while an error object
    // without "code" throws and ends the reading of the members after it.
    const engine::Value* value = error.find(key);
    if (!value) throw EnvelopeError(std::string("The given key '") + key + "' was not present in the dictionary.");
    if (value->isNull()) return "";
    if (!value->isText()) throw EnvelopeError(std::string("Specified cast is not valid: error.") + key + " is " +
                                              engine::kindName(value->kind()));
    return value->asText();
}

// The payload readers' failure line. Replies carry tokens and user data, so the line names the
// failure and the reply's length, never its text.
void logReadFailure(const std::string& response, const std::string& error) {
    LsDebug::LogErrorFormat(ResultParser::TAG, "Parse server result failed: response length = {0}, error = {1}",
                            static_cast<long long>(response.size()), error);
}

}  // namespace

void ResultParser::ReadEnvelope(HttpRequestResult& record, bool isSuccess, const std::string& result,
                                const std::string& error) {
    // Stored before any check, so the raw reply and the client's error text remain in the record
    // whichever way the reading ends.
    record.requestResult = result;
    record.requestError = error;
    record.isSuccess = false;
    // A failed exchange is not parsed even if it brought a body; the reason is then in
    // requestError, and errorCode and errorMessage are left as they were.
    if (!isSuccess) return;
    try {
        engine::Value envelope = readObject(result);
        const engine::ValueMap& top = envelope.asMap();
        // All three keys are needed for this form. A reply with status "ok" but no timestamp goes
        // on to the error branch, and if it has no "error" either, the record stays unsuccessful
        // with no errorMessage.
        if (top.contains("status") && top.contains("result") && top.contains("timestamp")) {
            const engine::Value& timestamp = top.get("timestamp");
            // The timestamp must be a JSON integer; one written as a text, such as "17", is
            // refused and the reply counts as failed.
            if (!timestamp.isInt())
                throw EnvelopeError(std::string("Specified cast is not valid: timestamp is ") +
                                    engine::kindName(timestamp.kind()));
            record.timestamp = timestamp.asInt();
            const engine::Value& status = top.get("status");
            if (!status.isText())
                throw EnvelopeError(std::string("Specified cast is not valid: status is ") +
                                    engine::kindName(status.kind()));
            // Any other status is a failure; an error object beside it is not read.
            record.isSuccess = status.asText() == "ok";
        } else if (const engine::Value* errorValue = top.find("error")) {
            if (!errorValue->isMap())
                throw EnvelopeError(std::string("Specified cast is not valid: error is ") +
                                    engine::kindName(errorValue->kind()));
            const engine::ValueMap& errorObject = errorValue->asMap();
            // Read one by one, so earlier members survive a later fault: with code "7", a message
            // and no details, errorCode stays "7" while errorMessage is replaced by the
            // missing-key text.
            record.errorCode = errorField(errorObject, "code");
            record.errorMessage = errorField(errorObject, "message");
            record.errorDetails = errorField(errorObject, "details");
        }
    } catch (const EnvelopeError& e) {
        record.isSuccess = false;
        record.errorMessage = e.what();
    }
}

std::optional<engine::ValueMap> ResultParser::ParseDictionary(const std::string& response) {
    try {
        engine::Value envelope = readObject(response);
        const engine::Value* payload = envelope.asMap().find("result");
        if (!payload) throw EnvelopeError("The given key 'result' was not present in the dictionary.");
        // None means the reply was readable but its payload is no object; the empty map from the
        // catch block means the reply could not be read.
        if (!payload->isMap()) return std::nullopt;
        // Returned as a value of its own, because payload points into envelope, which is destroyed
        // on return.
        return payload->asMap();
    } catch (const EnvelopeError& e) {
        logReadFailure(response, LsDebug::Reason(e));
        return engine::ValueMap();
    }
}

std::vector<std::optional<engine::ValueMap>> ResultParser::ParseDictionaryList(const std::string& response) {
    try {
        engine::Value envelope = readObject(response);
        const engine::Value* payload = envelope.asMap().find("result");
        if (!payload) throw EnvelopeError("The given key 'result' was not present in the dictionary.");
        if (!payload->isList())
            throw EnvelopeError(std::string("Specified cast is not valid: result is ") +
                                engine::kindName(payload->kind()));
        std::vector<std::optional<engine::ValueMap>> list;
        // An element that is no object keeps its place as none, so indexes match the server's
        // array: [{"a":1}, 5, {}] gives a map, none and an empty map.
        for (const engine::Value& element : payload->asList()) {
            if (element.isMap())
                list.emplace_back(element.asMap());
            else
                list.emplace_back(std::nullopt);
        }
        return list;
    } catch (const EnvelopeError& e) {
        logReadFailure(response, LsDebug::Reason(e));
        // An empty "result" array gives the same value; only the logged line tells the two apart.
        return {};
    }
}

}  // namespace Larkspan
