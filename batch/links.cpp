// retune-batch links: the links of the project as CSV on standard output.
#include "batch/command_steps.h"
#include "batch/commands.h"
#include "batch/link_fields.h"
#include "batch/output.h"
#include "batch/progress.h"
#include "journal/csv.h"

namespace {

class ListSteps : public CommandSteps {
public:
    ListSteps(Session& session, const Options& options, long pictures)
        : CommandSteps(session, options.choice), m_progress(pictures, "pictures", "listed")
    {}

    void Link(const LinkPlace& place) override
    {
        if (!ReadLink(place, &m_link, m_session.Account())) return;
        if (!m_choice.allLinks && !IsTagLink(m_link.LinkType)) return;
        if (m_choice.cycle && m_link.UpdateCycle != *m_choice.cycle) return;
        // Plain CSV, header and rows only: the code page of the names is
        // said on standard error with the project.
        Out(CsvRecord(LinkFields(place.picture, place.object, place.property, m_link)));
        ++m_listed;
    }
    void Done(const std::string&) override { m_progress.Show(++m_done, m_listed); }

private:
    Progress m_progress;
    LinkRecord m_link{};
    long m_done = 0;
    long m_listed = 0;
};

}  // namespace

int RunLinks(const Options& options)
{
    Session session;
    if (!session.Connect(options.project)) return kExitNotStarted;
    std::vector<std::string> pictures;
    if (!session.ChoosePictures(options.choice.picturePatterns, &pictures)) return kExitNotStarted;

    Out(CsvRecord(kLinkColumns));
    ListSteps steps(session, options, static_cast<long>(pictures.size()));
    PictureWalk(session.Project(), session.Account(), false).Run(pictures, steps);
    session.TellMissedChoice(options.choice);
    return session.Finish("links", nullptr);
}
