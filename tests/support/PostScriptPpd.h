/*
 * Holds a printer description as text, for a test to hand to CUPS, and a check whether the program
 * that runs the filter chain is installed. The two are independent: the description is plain data,
 * while the check looks at the machine each time it is called.
 */
#pragma once
// A PostScript printer for the tests of the printer-language file: a driver package describes
// such a printer without filters of its own, so CUPS's chain ends in PostScript.
#include <QByteArray>
#include <QStandardPaths>
#include <QString>

// Joined from adjacent literals, so each line has to carry its own line feed or it runs into the
// next. A4 is the one size offered, and its 595 by 842 points must agree in PageSize, PageRegion
// and PaperDimension. The imageable area runs from 18 to 577 across and from 18 to 824 up, which
// leaves a margin of 18 points on all four sides. No cupsFilter line may be added: without one
// CUPS takes the printer to accept PostScript.
inline const QByteArray PostScriptPpd = "*PPD-Adobe: \"4.3\"\n"
                                        "*FormatVersion: \"4.3\"\n"
                                        "*FileVersion: \"1.0\"\n"
                                        "*LanguageVersion: English\n"
                                        "*LanguageEncoding: ISOLatin1\n"
                                        "*PCFileName: \"LASER.PPD\"\n"
                                        "*Manufacturer: \"Generic\"\n"
                                        "*Product: \"(Office Laser)\"\n"
                                        "*ModelName: \"Office Laser\"\n"
                                        "*ShortNickName: \"Office Laser\"\n"
                                        "*NickName: \"Office Laser PostScript\"\n"
                                        "*PSVersion: \"(3010.000) 0\"\n"
                                        "*LanguageLevel: \"3\"\n"
                                        "*ColorDevice: False\n"
                                        "*DefaultColorSpace: Gray\n"
                                        "*FileSystem: False\n"
                                        "*Throughput: \"1\"\n"
                                        "*TTRasterizer: Type42\n"
                                        "*OpenUI *PageSize/Page Size: PickOne\n"
                                        "*OrderDependency: 10 AnySetup *PageSize\n"
                                        "*DefaultPageSize: A4\n"
                                        "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                                        "*CloseUI: *PageSize\n"
                                        "*OpenUI *PageRegion: PickOne\n"
                                        "*OrderDependency: 10 AnySetup *PageRegion\n"
                                        "*DefaultPageRegion: A4\n"
                                        "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
                                        "*CloseUI: *PageRegion\n"
                                        "*DefaultImageableArea: A4\n"
                                        "*ImageableArea A4/A4: \"18 18 577 824\"\n"
                                        "*DefaultPaperDimension: A4\n"
                                        "*PaperDimension A4/A4: \"595 842\"\n"
                                        "*DefaultFont: Courier\n"
                                        "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// The filter program is in the package cups, which a machine may lack: the tests that run it skip.
inline bool HaveCupsfilter()
{
    // The first search goes through PATH; the second looks in /usr/sbin, which the PATH of an
    // ordinary user often lacks. The path found is not passed on, so a caller that starts the
    // program has to search both places as well.
    return !QStandardPaths::findExecutable(QStringLiteral("cupsfilter")).isEmpty()
        || !QStandardPaths::findExecutable(QStringLiteral("cupsfilter"), {QStringLiteral("/usr/sbin")}).isEmpty();
}
