#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/view.h"

namespace ql {

class DataFile;

// One sort order of a list: a declared key or an order expression (the key text), the
// field the locator types into, and named filters that all apply.
struct SortOrder {
    std::string key;
    std::string expression;  // when set, used in place of the key
    std::string locatorField;
    std::map<std::string, Filter> filters;
};

// The sort orders, range and filters of a list over one data file, and the storage view
// they are applied to. Orders are numbered from 1 in the order they are added.
class ViewManager {
  public:
    explicit ViewManager(DataFile& file);

    int AddSortOrder(const std::string& key, const std::string& locatorField = {});
    int SortOrderCount() const { return int(orders_.size()); }
    // Chooses the current order (taken by the next Apply).
    void SetOrder(int number);
    int CurrentOrder() const { return current_; }
    SortOrder& Order(int number);
    SortOrder& Current() { return Order(current_); }

    // Sets the current order's key text (an order expression); AppendOrderFilter adds
    // one more component after a comma.
    void StoreOrderFilterText(const std::string& text);
    void AppendOrderFilter(const std::string& text);

    // A named filter of the current order, or of every order; an empty filter removes it.
    void SetFilter(const std::string& name, const Filter& filter);
    void SetFilterEverywhere(const std::string& name, const Filter& filter);

    // Every order shows only the records whose leading fields equal the values, asked for
    // at each Apply (so a range on the current user follows the user). The range is put
    // on the current order's key; `key` serves orders given by an expression.
    using RangeValues = std::function<std::vector<FieldValue>()>;
    void SetRange(const std::string& key, RangeValues values);
    void ClearRange();

    // Puts the current order, the range and the filters on the view. False when the
    // view refused them (view().LastError() says why).
    bool Apply();

    View& view() { return view_; }
    DataFile& file() { return file_; }

  private:
    DataFile& file_;
    View view_;
    std::vector<SortOrder> orders_;
    int current_ = 0;
    std::string rangeKey_;
    RangeValues rangeValues_;
};

}  // namespace ql
