/*
 * Builds two table schemas once each and hands out shared const references, so every test and the
 * benchmark describe the same tables. Each schema is filled by an immediately invoked lambda held
 * in a function-local static, which the language initialises exactly once, even when several
 * threads call at the same time.
 */
#pragma once

#include "platform/storage/schema.h"

namespace ql::testing {

// A passwords table laid out like the program's own, for tests and the benchmark.
inline const TableSchema& PasswordsSchema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "Passwords";
        s.prefix = "P_";
        s.table = "Pwd";
        // Fields are named without the prefix, while key components name them as prefix, colon and
        // field name, so "User" is referred to as "P_:User".
        s.fields = {
            {"ID", FieldType::Long},
            {"User", FieldType::String, 128},
            {"Service", FieldType::String, 128},
            {"URL", FieldType::String, 255},
            {"Name", FieldType::String, 128},
            {"Password", FieldType::String, 128, true},
            {"ConfirmPassword", FieldType::String, 128, true},
            {"ExpiryDate", FieldType::Date},
            {"ExpiryInterval", FieldType::Long},
            {"LastChangeDate", FieldType::Date},
            {"LastChangeTime", FieldType::Time},
            {"Level", FieldType::Long},
            {"Monitor", FieldType::Byte},
            {"SecondsToWait", FieldType::Byte},
            {"WindowTitleToLocate", FieldType::String, 100},
            {"Paste", FieldType::String, 255},
            {"Notes", FieldType::Memo, 10000},
            {"EncryptedFile", FieldType::Blob},
        };
        // The view tests depend on KEYSERVICE and KEYEXPIRYDATE matching the user without regard
        // to case and on KEYURL keeping case, so changing those flags changes their expected
        // orders. Five of the seven keys lead with P_:User.
        s.keys = {
            {"P_:KEYID", "Unique ID", {{"P_:ID"}}, true, false, true},
            {"P_:KEYSERVICE", "Service", {{"P_:User"}, {"P_:Service"}, {"P_:Name"}}, true, true},
            {"P_:KEYNAME", "Name", {{"P_:User"}, {"P_:Name"}, {"P_:Service"}}, true, true},
            {"P_:KEYURL", "URL", {{"P_:User"}, {"P_:URL"}, {"P_:Name"}}, false, false},
            {"P_:KEYPASSWORD",
             "Password",
             {{"P_:Password"}, {"P_:Name"}, {"P_:Service"}},
             false,
             true},
            {"P_:KEYDATECHANGED",
             "Last Changed",
             {{"P_:User"}, {"P_:LastChangeDate"}, {"P_:LastChangeTime"}, {"P_:Service"}},
             false,
             true},
            {"P_:KEYEXPIRYDATE",
             "Expiry Date",
             {{"P_:User"}, {"P_:ExpiryDate"}, {"P_:Service"}},
             false,
             true},
        };
        return s;
    }();
    return schema;
}

// Send scripts: one case-sensitive unique key.
inline const TableSchema& ScriptPasteSchema() {
    static const TableSchema schema = [] {
        TableSchema s;
        s.label = "ScriptPaste";
        s.prefix = "SP_";
        s.table = "ScriptPaste";
        s.fields = {{"Paste", FieldType::String, 512}};
        s.keys = {{"SP_:KEYPASTE", "Text to Send", {{"SP_:Paste"}}, true, false}};
        return s;
    }();
    return schema;
}

}  // namespace ql::testing
