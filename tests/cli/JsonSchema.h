#pragma once

// The schema of marvane-cli's --json documents, as the README's tables give
// it, and a small checker: an object holds exactly its declared keys, each
// of one of its allowed types; nested objects and array items have their own
// schema; every key anywhere is snake_case.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <string>
#include <vector>

enum EJsonType : unsigned {
    JSON_STRING = 1,
    JSON_NUMBER = 2,
    JSON_BOOL = 4,
    JSON_NULL = 8,
    JSON_ARRAY = 16,
    JSON_OBJECT = 32,
};

struct SObjectSchema;

struct SMemberSchema {
    std::string key;
    unsigned types;
    const SObjectSchema* object = nullptr;  // the schema of an object, or of every item of an array
    unsigned itemTypes = 0;                 // the types of an array's items
};

struct SObjectSchema {
    std::vector<SMemberSchema> members;
};

// Where the value breaks the schema, one text a problem ("ports[2].usb: not
// bool"); empty when it holds.
std::vector<std::string> SchemaProblems(const QJsonValue& value, const SObjectSchema& schema,
                                        const std::string& path = "");

// The documents of the commands, by command name ("params read").
const SObjectSchema& DocumentSchema(const std::string& command);
