/*
 * Runs a text export on the job's worker thread: the first callback writes the file and fills an
 * outcome, the second moves that outcome to the caller.
 */
#include "document/ExportJob.h"

bool ExportJob::start(ExportRequest request, SpacePrompt ask, Progress progress, Finished finished) {
    // Shared by both callbacks, so it outlives this call.
    auto outcome = std::make_shared<ExportOutcome>();
    return m_worker.start(
        [request = std::move(request), ask = std::move(ask), progress = std::move(progress),
         outcome](const std::atomic<bool>& gbContinue) {
            ExportControl control{&gbContinue, progress};
            outcome->status =
                DocumentExport::writeTextExport(*request.snapshot, request.tag, request.path, request.deleteGaps,
                                                request.encoding, ask, &outcome->error, control);
        },
        [outcome, finished = std::move(finished)] {
            if (finished) finished(std::move(*outcome));
        });
}
