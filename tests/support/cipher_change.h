#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "core/cipher/encryption_conversion.h"
#include "core/dictionary/dictionary.h"
#include "core/settings/settings_store.h"

namespace ql::testing {

// Another program's change of the field cipher on the same data files, behind the back of the
// windows under test: every record enciphered anew and EncType stored, in one transaction, as
// that program's Options window has it done.
inline void ChangeCipherElsewhere(Dictionary& dictionary, std::string_view cipherKey, int32_t from,
                                  int32_t to) {
    for (DataFileId id : {DataFileId::Configuration, DataFileId::Passwords}) {
        ASSERT_EQ(dictionary.Access(id).EnsureFileOpen(), CompletionLevel::Benign);
    }
    SettingsStore store(dictionary.Access(DataFileId::Configuration));
    EncryptionConversion conversion(dictionary.Access(DataFileId::Passwords), store, cipherKey,
                                    from, to);
    ASSERT_TRUE(conversion.Begin());
    RecordProcessor::Step step;
    while ((step = conversion.Next()) == RecordProcessor::Step::Continue) {
    }
    ASSERT_EQ(step, RecordProcessor::Step::Finished);
    ASSERT_TRUE(conversion.Finish());
}

}  // namespace ql::testing
