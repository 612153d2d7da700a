#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dictionary/file_manager.h"

namespace ql {

// What a change of a parent's link fields, or its deletion, does to its children.
enum class RelationMode { None = 0, Restrict = 2, Cascade = 3 };

// The relations of one data file: the files it looks up (its parents) and the files
// that refer to it (its children, with their modes and link fields). Changes and
// deletes made through it apply the modes: a cascade changes or deletes the children
// (and theirs), a restrict refuses while children exist. With `useLogout` every such
// change runs in one transaction over all the files it touches, also when they are
// different files on disk, and a failing step rolls everything back.
class RelationManager {
  public:
    void Initialize(FileManager& file, bool useLogout);
    void LinkLookupFile(RelationManager& parent);
    // `childKey` leads with the child's link fields, in the order of the field pairs.
    void LinkChildFile(RelationManager& child, RelationMode onUpdate, RelationMode onDelete,
                       std::string childKey);
    // A link field pair of the child linked last.
    void AddLinkFieldPair(std::string parentField, std::string childField);

    FileManager& file() { return *file_; }

    // Opens the file, the files it looks up and its children (and theirs); a file that
    // cannot be opened is reported and ends the opening with its level.
    CompletionLevel OpenWithRelated();
    void CloseWithRelated();

    // Writes the changed buffer back. `before` is the record as it was read (the
    // caller's copy), whose link values find the children. A restricted change of
    // link fields resets them in the buffer to their previous values and is refused.
    CompletionLevel UpdateRecord(Record& record, const Record& before);
    // Deletes the buffer's record and, by the delete modes, its children.
    CompletionLevel DeleteRecord(Record& record);

    // Shuts the file manager down and forgets the relations.
    void Shutdown();

  private:
    struct Child {
        RelationManager* manager = nullptr;
        RelationMode onUpdate = RelationMode::None;
        RelationMode onDelete = RelationMode::None;
        std::string key;
        std::vector<std::pair<std::string, std::string>> links;  // parent field, child field
    };
    // A failure inside a change: the level to return once everything is rolled back.
    struct Failure {
        FileManager* file = nullptr;
        int message = 0;
        StorageError error;
        std::optional<Record> record;  // the record whose write failed
    };

    static bool LinksChanged(const Child& child, const Record& record, const Record& before);
    static bool FindChildren(Child& child, const Record& parent, bool& found, Failure& failure);
    static bool ForEachChild(Child& child, const Record& parent, Failure& failure,
                             const std::function<bool(Record&)>& action);
    bool ApplyUpdate(Record& record, const Record& before, Failure& failure);
    bool ApplyDelete(Record& record, Failure& failure);
    // With the transaction of every file involved around it.
    CompletionLevel RunChange(const std::function<bool(Failure&)>& change);
    void CollectFiles(std::vector<FileManager*>& files);
    static CompletionLevel Report(const Failure& failure);

    FileManager* file_ = nullptr;
    bool useLogout_ = true;
    std::vector<RelationManager*> lookups_;
    std::vector<Child> children_;
};

}  // namespace ql
