#pragma once

// Process-wide registries of message creators, log loaders and find-rule creators. Each protocol module
// fills them from its explicit init function at start-up, before other threads run; afterwards they are
// read without a lock and never emptied.

#include "foundation/date_time.h"
#include "foundation/json_values.h"
#include "foundation/xml_values.h"
#include "messages/progress.h"
#include "messages/raw_message.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

class TRawMessageFind;
class TRawMessages;

// A message from the payload text of one log line with the given source and UTC time; null when the text
// is not of the creator's format.
using TMessageCreator =
    std::function<IRawMessagePtr(const std::string& Source, TDateTime TimeStamp, const std::string& MsgData)>;
// Reads a file and adds its messages to the store, reporting through Progress when it is set.
using TMessageLoader =
    std::function<void(const std::string& FileName, TRawMessages& Messages, const IProgressPtr& Progress)>;
// A rule read from an XML element or JSON object of the creator's own "Type"; null for any other.
using TMessageFilterCreator = std::function<std::shared_ptr<TRawMessageFind>(TXMLNode FilterNode)>;
using TMessageFilterJSONCreator = std::function<std::shared_ptr<TRawMessageFind>(const TJSONValue& Filter)>;

// Keyed by the tag of a tagged log line (case-sensitive).
const std::map<std::string, TMessageCreator>& MessageCreators();
// Keyed by the short message type of a plain log line.
const std::map<std::string, TMessageCreator>& TextMessageCreators();
// Keyed by the file extension, lower case, with the dot.
const std::map<std::string, TMessageLoader>& MessageLoaders();
// In registration order.
const std::vector<TMessageFilterCreator>& MessageFilterCreators();
const std::vector<TMessageFilterJSONCreator>& MessageFilterJSONCreators();

// Registering a key twice throws std::invalid_argument.
void RegisterMessageCreator(const std::string& tag, TMessageCreator creator);
void RegisterTextMessageCreator(const std::string& shortType, TMessageCreator creator);
void RegisterMessageLoader(const std::string& extension, TMessageLoader loader);
void RegisterMessageFilterCreator(TMessageFilterCreator creator);
void RegisterMessageFilterJSONCreator(TMessageFilterJSONCreator creator);

}  // namespace tidewell
