/*
 * Does a run's costly work ahead of showing it: the judged rows, their texts and one plot go into
 * a ReadyView stored in the file's std::any, and takeReadyView later moves it out if the criteria
 * still match.
 */
#include "stats/readyrun.h"

#include "run/runfile.h"

namespace stats {

void makeReadyToShow(run::RunFile &file, const run::Criteria &criteria) {
    auto view = std::make_shared<ReadyView>();
    view->criteria = criteria;
    // Must come before rowsOf, which reads view->judged.
    run::judgeTable(file.table, criteria, view->judged);
    view->rows = MoveTableModel::rowsOf(file.table, view->judged);
    // The window chooses the first row of a run it shows.
    const int columns = TravelPlot::likelyColumns();
    if (columns > 0 && file.table.rowCount() > 0)
        view->plot =
            std::make_shared<const ReadyPlot>(readyPlot(file.table, {file.table.row(0).name}, columns));
    file.view = view;
}

void makeReadyToCompare(run::RunFile &file) {
    for (int i = 0; i < file.table.rowCount(); ++i)
        file.table.figures(i);
}

std::shared_ptr<ReadyView> takeReadyView(run::RunFile &file, const run::Criteria &criteria) {
    auto *view = std::any_cast<std::shared_ptr<ReadyView>>(&file.view);
    std::shared_ptr<ReadyView> taken = view ? std::move(*view) : nullptr;
    // Emptied even when the criteria differ, so a second call finds nothing.
    file.view.reset();
    return taken && taken->criteria == criteria ? taken : nullptr;
}

} // namespace stats
