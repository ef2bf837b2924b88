#include "service_option.h"

#include "stream/service_check.h"

namespace qv::cli {

bool serviceChosen(const ParsedArguments& parsed) { return parsed.has(kServiceFlag) || stream::serviceChecksSetting(); }

}  // namespace qv::cli
