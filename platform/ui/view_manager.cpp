/*
 * Keeps numbered sort orders, each with a key or expression and named filters, plus one range
 * shared by all orders. Setters only change this stored state. Apply puts the current order on the
 * view, then sets or clears the range, then joins that order's filters into one.
 */
#include "platform/ui/view_manager.h"

#include <stdexcept>
#include <utility>

#include "platform/storage/data_file.h"

namespace ql {

ViewManager::ViewManager(DataFile& file) : file_(file), view_(file) {}

// The first order added becomes current, so Current() works after one add; later adds leave the
// choice alone.
int ViewManager::AddSortOrder(const std::string& key, const std::string& locatorField) {
    orders_.push_back({key, {}, locatorField, {}});
    if (current_ == 0) {
        current_ = 1;
    }
    return int(orders_.size());
}

SortOrder& ViewManager::Order(int number) {
    if (number < 1 || number > int(orders_.size())) {
        throw std::out_of_range("no sort order " + std::to_string(number));
    }
    return orders_[size_t(number - 1)];
}

void ViewManager::SetOrder(int number) {
    // Called only for its range check: an unknown number throws and current_ stays as it was.
    Order(number);
    current_ = number;
}

void ViewManager::StoreOrderFilterText(const std::string& text) {
    Current().expression = text;
}

void ViewManager::AppendOrderFilter(const std::string& text) {
    std::string& expression = Current().expression;
    // No leading comma on an empty expression: "" plus "b" gives "b", and then "c" gives "b,c".
    if (!expression.empty()) {
        expression += ',';
    }
    expression += text;
}

void ViewManager::SetFilter(const std::string& name, const Filter& filter) {
    if (filter.Empty()) {
        Current().filters.erase(name);
    } else {
        Current().filters[name] = filter;
    }
}

void ViewManager::SetFilterEverywhere(const std::string& name, const Filter& filter) {
    for (SortOrder& order : orders_) {
        if (filter.Empty()) {
            order.filters.erase(name);
        } else {
            order.filters[name] = filter;
        }
    }
}

void ViewManager::SetRange(const std::string& key, RangeValues values) {
    rangeKey_ = key;
    rangeValues_ = std::move(values);
}

void ViewManager::ClearRange() {
    rangeKey_.clear();
    rangeValues_ = nullptr;
}

bool ViewManager::Apply() {
    const SortOrder& order = Current();
    // A non-empty expression takes the place of the declared key.
    const bool ordered = order.expression.empty() ? view_.SetOrderKey(order.key)
                                                  : view_.SetOrderExpression(order.expression);
    if (!ordered) {
        return false;
    }
    if (rangeValues_) {
        // The range compares as the order's own key does, so the range's fields stay out
        // of the positions and locators of the order.
        const std::string& key = order.expression.empty() ? order.key : rangeKey_;
        // The range function is called at each Apply, so the values are fresh every time.
        if (!view_.SetRange(key, rangeValues_())) {
            return false;
        }
    } else {
        view_.ClearRange();
    }
    std::vector<Filter> filters;
    // Filters are joined in the map's name order, and every one of them must match.
    for (const auto& [name, filter] : order.filters) {
        filters.push_back(filter);
    }
    return view_.SetFilter(Filter::All(std::move(filters)));
}

}  // namespace ql
