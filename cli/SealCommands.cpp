// Commands of the sealed form: seal, unseal, change the passphrase, make a new recovery key. Every
// other command opens a sealed file with --password-file (its first line: the passphrase or the
// recovery code) or asks on a terminal.
#include "cli/CliContext.h"
#include "cli/CommandRegistry.h"
#include "res/MarluneStrings.h"
#include "store/WholeFileOps.h"

#include <QJsonObject>

namespace
{
// The new passphrase: the first line of --new-password-file, or typed twice on a terminal.
QString NewPassphrase(QStringList& args)
{
    const QString file = TakeOption(args, QStringLiteral("--new-password-file"));
    ExpectNoMore(args);
    QString passphrase = CCliContext::ReadSecret(file, MarluneString(Str::CliNewPassphrasePrompt));
    if (passphrase.isEmpty())
        throw CliError{Str::PassphraseEmpty};
    if (file.isEmpty() &&
        CCliContext::ReadSecret(QString(), MarluneString(Str::CliNewPassphraseAgain)) != passphrase)
        throw CliError{Str::PassphrasesDiffer};
    return passphrase;
}

int Seal(CCliContext& c, QStringList args)
{
    const QString passphrase = NewPassphrase(args);
    CNoProgress progress;
    QString recovery;
    if (SealDataFile(c.OpenStore(), passphrase, &recovery, progress) != BulkResult::Done)
        return 1;
    PrintJson({{QStringLiteral("sealed"), true}, {QStringLiteral("recovery_key"), recovery}});
    return 0;
}

int Unseal(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    CNoProgress progress;
    if (UnsealDataFile(c.OpenStore(), progress) != BulkResult::Done)
        return 1;
    PrintJson({{QStringLiteral("sealed"), false}});
    return 0;
}

int Rekey(CCliContext& c, QStringList args)
{
    const QString passphrase = NewPassphrase(args);
    if (!ChangePassphrase(c.OpenStore(), passphrase))
        return 1;
    PrintJson({{QStringLiteral("sealed"), true}, {QStringLiteral("passphrase_changed"), true}});
    return 0;
}

int RecoveryKey(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    QString recovery;
    if (!MakeNewRecoveryKey(c.OpenStore(), &recovery))
        return 1;
    PrintJson({{QStringLiteral("sealed"), true}, {QStringLiteral("recovery_key"), recovery}});
    return 0;
}

int SealStatus(CCliContext& c, QStringList args)
{
    ExpectNoMore(args);
    CDiaryStore& store = c.OpenStore(true);
    PrintJson({{QStringLiteral("sealed"), store.IsSealed()},
               {QStringLiteral("damaged_records"), double(store.DamagedRecords())}});
    return 0;
}

const RegisterCommand kSeal("seal", "seal [--new-password-file FILE]", Seal);
const RegisterCommand kUnseal("unseal", "unseal", Unseal);
const RegisterCommand kRekey("rekey", "rekey [--new-password-file FILE]", Rekey);
const RegisterCommand kRecoveryKey("recovery-key", "recovery-key", RecoveryKey);
const RegisterCommand kSealStatus("seal-status", "seal-status", SealStatus);
} // namespace
