#pragma once

#include "platform/controls/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orv::ctl {

// An answerer that records every request and answers from queues: the next
// button index (default 0, "OK") and the next file (default: cancelled).
class RecordingAnswerer : public DialogAnswerer
{
public:
    RecordingAnswerer() { setDialogAnswerer(this); }
    ~RecordingAnswerer() override
    {
        if (dialogAnswerer() == this)
            setDialogAnswerer(nullptr);
    }
    RecordingAnswerer(const RecordingAnswerer &) = delete;
    RecordingAnswerer &operator=(const RecordingAnswerer &) = delete;

    QList<DialogRequest> requests;
    QList<FileRequest> fileRequests;
    QList<int> nextAnswers;
    QStringList nextFiles;
    // Called while a dialog would be open, for tests that look at the state
    // of the program at that moment.
    std::function<void(const DialogRequest &)> onRequest;

    int answer(const DialogRequest &request) override
    {
        requests.append(request);
        if (onRequest)
            onRequest(request);
        return nextAnswers.isEmpty() ? 0 : nextAnswers.takeFirst();
    }
    QString openFile(const FileRequest &request) override
    {
        fileRequests.append(request);
        return nextFiles.isEmpty() ? QString() : nextFiles.takeFirst();
    }
    void clear()
    {
        requests.clear();
        fileRequests.clear();
    }
};

} // namespace orv::ctl
