// Access to the string table: the texts the program shows, by resource number.
#pragma once

#include <QString>

// Returns the text of string `id`, or a null QString when the table has no such string.
QString MarluneString(int id);
bool HasMarluneString(int id);

// Numbers of the strings the store and its callers refer to by name.
namespace Str
{
enum : int {
    DecompressFailed = 122,
    CannotWriteMore = 123,
    FileWriteFailed = 124,
    CompressFailed = 125,
    NoMemorySave = 132,
    DiskWriteFailed = 133,
    TitleTooLong = 135,
    DataInvalid = 142,
    WrongPassword = 143,
    DataFileMissingCreate = 183,
    ChangeDataLocation = 184,
    CreateFailed = 185,
    ReadOnly = 186,
    InUseChangeLocation = 188,
    NoMemory = 196,
    DataFolderNotFound = 197,
    DataTooLarge = 226,
    ProgramName = 235,
    AskPlainTextMode = 236,
    BackupFound = 244,
    RestoreFailed = 245,
    DataFolderInvalid = 254,
    CliUsage = 5000,
    CliNoEntry = 5001,
    CliBadArguments = 5002,
    CliBadDate = 5003,
    CliUnknownCommand = 5004,
    CliCannotRead = 5005,
    CliNoStickyNote = 5006,
    CliDataFileMissing = 5007,
    CliInUse = 5008,
    CliCannotOpen = 5009,
    CliAlreadyExists = 5010,
    // attachments
    TooManyAttachments = 126,
    PictureNoMemory = 136,
    AttachNameTooLong = 163,
    AttachEmpty = 164,
    AttachTooLarge = 165,
    AttachReadFailed = 166,
    AttachWriteFailed = 167,
    SourceUnreadable = 255,
    NotAFile = 256,
    ThumbnailNoMemory = 257,
    ExtractPathTooLong = 296,
    EnterFileName = 311,
    BadFileName = 354,
    PictureLoadFailed = 499,
    CliNoAttachment = 5100,
    CliNumberInUse = 5101,
};
}
