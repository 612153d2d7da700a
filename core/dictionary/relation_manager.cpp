/*
 * Carries out record updates and deletes across related data files, applying each child relation's
 * restrict or cascade mode. UpdateRecord and DeleteRecord each hand a closure over ApplyUpdate or
 * ApplyDelete to RunChange. RunChange first opens every file CollectFiles gathers and, with
 * useLogout_, wraps the closure in one transaction per file. ApplyUpdate and ApplyDelete reach the
 * child managers through ForEachChild, which pages through a child's records within its key range,
 * so a cascade carries on to grandchildren. A failing step only fills a Failure; Report turns it
 * into a completion level after any rollback.
 */
#include "core/dictionary/relation_manager.h"

#include <algorithm>

#include "platform/storage/view.h"

namespace ql {
namespace {

// Children are changed a page at a time, so a user with many records never has them
// all in memory at once.
constexpr size_t kChildPage = 100;

}  // namespace

// Must come before any other member, since file() dereferences file_ and Shutdown sets it back to
// null.
void RelationManager::Initialize(FileManager& file, bool useLogout) {
    file_ = &file;
    useLogout_ = useLogout;
}

void RelationManager::LinkLookupFile(RelationManager& parent) {
    lookups_.push_back(&parent);
}

// The link pairs of this child are added afterwards by AddLinkFieldPair, which appends to the
// entry pushed here.
void RelationManager::LinkChildFile(RelationManager& child, RelationMode onUpdate,
                                    RelationMode onDelete, std::string childKey) {
    children_.push_back({&child, onUpdate, onDelete, std::move(childKey), {}});
}

// Appends to children_.back(), so it requires an earlier LinkChildFile call and always belongs to
// the child linked last.
void RelationManager::AddLinkFieldPair(std::string parentField, std::string childField) {
    children_.back().links.emplace_back(std::move(parentField), std::move(childField));
}

// Lookup files are added after the files changes reach, but their own children are not collected.
// The first file whose EnsureFileOpen is not Benign ends the loop, and the files opened before it
// stay open.
CompletionLevel RelationManager::OpenWithRelated() {
    std::vector<FileManager*> files;
    CollectFiles(files);
    for (RelationManager* lookup : lookups_) {
        files.push_back(&lookup->file());
    }
    for (FileManager* file : files) {
        CompletionLevel level = file->EnsureFileOpen();
        if (level != CompletionLevel::Benign) {
            return level;
        }
    }
    return CompletionLevel::Benign;
}

// Closes the same files, in the same order, that OpenWithRelated opens.
void RelationManager::CloseWithRelated() {
    std::vector<FileManager*> files;
    CollectFiles(files);
    for (RelationManager* lookup : lookups_) {
        files.push_back(&lookup->file());
    }
    for (FileManager* file : files) {
        file->Close();
    }
}

// Only this manager's own file is shut down; the related managers are merely forgotten.
void RelationManager::Shutdown() {
    if (file_ != nullptr) {
        file_->Shutdown();
    }
    file_ = nullptr;
    lookups_.clear();
    children_.clear();
}

// This file and every file its changes reach, parents before children.
void RelationManager::CollectFiles(std::vector<FileManager*>& files) {
    // A file already listed ends the walk, so a file reached by two paths, or by a cycle of
    // relations, is listed once.
    if (std::find(files.begin(), files.end(), file_) != files.end()) {
        return;
    }
    files.push_back(file_);
    for (Child& child : children_) {
        // A child with neither an update nor a delete mode is never changed from here, so its file
        // is left out of opening and transactions.
        if (child.onUpdate != RelationMode::None || child.onDelete != RelationMode::None) {
            child.manager->CollectFiles(files);
        }
    }
}

// Only the parent side of each pair is compared, as text; edits to other fields never trigger a
// restrict or cascade.
bool RelationManager::LinksChanged(const Child& child, const Record& record, const Record& before) {
    return std::any_of(child.links.begin(), child.links.end(), [&](const auto& link) {
        return record.Text(link.first) != before.Text(link.first);
    });
}

// Calls `action` for each child record of the parent (as the parent's values stand in
// `parent`), in the child key's order. The action may change or delete the record.
bool RelationManager::ForEachChild(Child& child, const Record& parent, Failure& failure,
                                   const std::function<bool(Record&)>& action) {
    FileManager& file = child.manager->file();
    auto fail = [&] {
        // Every view failure is reported as record-not-found, with the child file's last error.
        failure = {&file, kErrorRecordNotFound, file.LastError(), std::nullopt};
        return false;
    };
    View view(file.file());
    const TableSchema& schema = file.schema();
    const KeyDef& key = schema.keys.at(static_cast<size_t>(schema.KeyIndex(child.key)));
    std::vector<FieldValue> leading;
    // Builds the range's leading values, one for each leading key part and no more than the number
    // of pairs; the pair whose child field is that part supplies the parent's value. For example,
    // key (Cust, Date) with the pair (Id, Cust) gives one value, the parent's Id, so the range
    // holds every record with that Cust.
    for (size_t i = 0; i < child.links.size() && i < key.parts.size(); ++i) {
        size_t keyField = static_cast<size_t>(schema.FieldIndex(key.parts[i].field));
        auto link = std::find_if(child.links.begin(), child.links.end(), [&](const auto& pair) {
            return schema.FieldIndex(pair.second) == static_cast<int>(keyField);
        });
        leading.push_back(FieldValueOf(parent, parent.IndexOf(link->first)));
    }
    if (!view.SetOrderKey(child.key) || !view.SetRange(child.key, std::move(leading))) {
        return fail();
    }
    std::vector<Record> page;
    if (!view.First(kChildPage, page)) {
        return fail();
    }
    while (!page.empty()) {
        // The last record's position is taken before the action runs, because the action may
        // change or delete that record; the next page is read from after it.
        ViewPosition last = view.PositionOf(page.back());
        for (Record& record : page) {
            // An action returning false ends the walk at once without touching failure, so an
            // action that means failure must fill it itself.
            if (!action(record)) {
                return false;
            }
        }
        if (!view.After(last, kChildPage, page)) {
            return fail();
        }
    }
    return true;
}

// The action stops at the first child, which makes ForEachChild return false; the || found turns
// that stop into success. The result is false only when the walk failed before any child was seen,
// and found tells whether a child exists.
bool RelationManager::FindChildren(Child& child, const Record& parent, bool& found,
                                   Failure& failure) {
    found = false;
    return ForEachChild(child, parent, failure,
                        [&](Record&) {
                            found = true;
                            return false;
                        }) ||
           found;
}

// Works in this order: every restrict relation with changed links is checked, then the record is
// written, then each cascade child gets the new link values and is updated through its own
// manager, which recurses. Because the checks come first, a refused change writes nothing.
bool RelationManager::ApplyUpdate(Record& record, const Record& before, Failure& failure) {
    for (Child& child : children_) {
        if (child.onUpdate != RelationMode::Restrict || !LinksChanged(child, record, before)) {
            continue;
        }
        bool found = false;
        // Children are looked up by before's values, since they still hold the old links.
        if (!FindChildren(child, before, found, failure)) {
            return false;
        }
        if (found) {
            failure = {&child.manager->file(), kErrorRestrictUpdate, {}, std::nullopt};
            return false;
        }
    }
    if (file_->UpdateRecordSilently(record) != CompletionLevel::Benign) {
        failure = {file_, kErrorRecordNotUpdated, file_->LastError(), record};
        return false;
    }
    for (Child& child : children_) {
        if (child.onUpdate != RelationMode::Cascade || !LinksChanged(child, record, before)) {
            continue;
        }
        // Children are found by the old values, and each child's unchanged copy serves as its own
        // before for the recursive update.
        bool ok = ForEachChild(child, before, failure, [&](Record& childRecord) {
            Record childBefore = childRecord;
            for (const auto& [parentField, childField] : child.links) {
                childRecord.SetText(childField, record.Text(parentField));
            }
            return child.manager->ApplyUpdate(childRecord, childBefore, failure);
        });
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Children are handled before the parent row is deleted, in the order they were linked: a restrict
// with any child refuses, and a cascade deletes each child through its own manager, its children
// first. Rows cascaded before a later refusal are undone by RunChange's rollback when useLogout_
// is set.
bool RelationManager::ApplyDelete(Record& record, Failure& failure) {
    for (Child& child : children_) {
        if (child.onDelete == RelationMode::Restrict) {
            bool found = false;
            if (!FindChildren(child, record, found, failure)) {
                return false;
            }
            if (found) {
                failure = {&child.manager->file(), kErrorRestrictDelete, {}, std::nullopt};
                return false;
            }
        } else if (child.onDelete == RelationMode::Cascade) {
            bool ok = ForEachChild(child, record, failure, [&](Record& childRecord) {
                return child.manager->ApplyDelete(childRecord, failure);
            });
            if (!ok) {
                return false;
            }
        }
    }
    if (!file_->file().Delete(record)) {
        failure = {file_, kErrorRecordNotDeleted, file_->LastError(), std::nullopt};
        return false;
    }
    return true;
}

// Every collected file is opened first, and the first one that fails ends the change with its
// report. Transactions are begun in collected order, parents first, and committed from the last
// begun back to the first.
CompletionLevel RelationManager::RunChange(const std::function<bool(Failure&)>& change) {
    std::vector<FileManager*> files;
    CollectFiles(files);
    Failure failure;
    for (FileManager* file : files) {
        StorageError error = file->Open(file->CreatesMissingFile());
        if (error) {
            return file->ReportStoredError(kErrorFileOpen, error);
        }
    }
    if (!useLogout_) {
        return change(failure) ? CompletionLevel::Benign : Report(failure);
    }
    // One transaction per file, nested where files share a database; the innermost are
    // committed first. A file whose Begin fails rolls back the ones begun before it.
    std::vector<FileManager*> begun;
    // Rolls back in reverse order of beginning and empties the list, which also undoes whatever
    // the commit loop left open.
    auto rollBack = [&begun] {
        for (auto it = begun.rbegin(); it != begun.rend(); ++it) {
            (*it)->file().Rollback();
        }
        begun.clear();
    };
    for (FileManager* file : files) {
        if (!file->file().Begin()) {
            failure = {file, kErrorRecordNotUpdated, file->LastError(), std::nullopt};
            rollBack();
            return Report(failure);
        }
        begun.push_back(file);
    }
    if (!change(failure)) {
        rollBack();
        return Report(failure);
    }
    // Each committed file is popped, so a later failing commit rolls back only the files still
    // open.
    while (!begun.empty()) {
        FileManager* file = begun.back();
        if (!file->file().Commit()) {
            // The failed file's own transaction is still open: it is rolled back with
            // the others.
            failure = {file, kErrorRecordNotUpdated, file->LastError(), std::nullopt};
            rollBack();
            return Report(failure);
        }
        begun.pop_back();
    }
    return CompletionLevel::Benign;
}

CompletionLevel RelationManager::UpdateRecord(Record& record, const Record& before) {
    // A restricted change is refused before anything is written, and the buffer gets
    // its previous link values back, as the message says.
    for (Child& child : children_) {
        if (child.onUpdate != RelationMode::Restrict || !LinksChanged(child, record, before)) {
            continue;
        }
        // The restrict check reads the child file before RunChange has opened anything, so it is
        // opened here.
        child.manager->file().Open(child.manager->file().CreatesMissingFile());
        Failure failure;
        bool found = false;
        if (!FindChildren(child, before, found, failure)) {
            return Report(failure);
        }
        if (found) {
            // Only the parent sides of this relation's pairs are restored; the buffer's other
            // edits stay.
            for (const auto& link : child.links) {
                record.SetText(link.first, before.Text(link.first));
            }
            return child.manager->file().ReportStoredError(kErrorRestrictUpdate, {});
        }
    }
    // ApplyUpdate repeats the restrict checks, this time inside the transactions.
    return RunChange([&](Failure& failure) { return ApplyUpdate(record, before, failure); });
}

CompletionLevel RelationManager::DeleteRecord(Record& record) {
    // The change works on a copy, so a failed delete leaves the caller's buffer as it was.
    Record deleted = record;
    CompletionLevel level =
        RunChange([&](Failure& failure) { return ApplyDelete(deleted, failure); });
    if (level == CompletionLevel::Benign) {
        // Row id 0 in the buffer marks its record as deleted.
        record.SetRowId(0);
    }
    return level;
}

// A failure carrying a record, which is a failed write, goes to ReportWriteFailure with that
// record; any other goes to ReportStoredError.
CompletionLevel RelationManager::Report(const Failure& failure) {
    if (failure.record) {
        return failure.file->ReportWriteFailure(failure.message, *failure.record, failure.error);
    }
    return failure.file->ReportStoredError(failure.message, failure.error);
}

}  // namespace ql
