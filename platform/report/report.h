#pragma once

// The report layer: band reports laid out in thousandths of an inch ("mils"), written onto
// pages held in memory, previewed, printed and written as PDF.
//
// A report in four steps:
//
//   1. Describe it (report_layout.h). A ReportLayout holds the report area (where flowing
//      bands go), the report font and the bands: a page header and a page footer with their
//      places on the page, and flowing bands (group header and footer, detail, total) of which
//      only the size counts. Each band holds Controls at places inside it: texts, fields shown
//      through a display picture, memos, boxes, lines, check boxes, page numbers and the report
//      date and time, each with its own font, colour, justification and indent. Layouts are
//      plain data: the fixed reports spell them out; a list printout or a user's design builds
//      one at run time, measuring texts with TextWidth/LineHeight for a font and size to fit
//      its columns, and moving controls with ReplaceForWidth when the width changes. The
//      typefaces the layouts name map to installed metric-compatible ones (MappedFamily).
//      Font overrides (the report font of the settings) go over the controls with
//      ForEachControl, passing by those marked keepFont.
//
//   2. Write it (report_writer.h). A ReportWriter prints bands with their BandValues (field
//      name to value text). Page headers repeat, footers close every page and number it,
//      bands grow to what they hold and break onto the next page; a total band's `sum` fields
//      add up the detail bands printed. Page header and footer fields take their values from
//      SetPageValues, Date and Time controls from SetDateTime. TakePages() ends the last page
//      and hands over the ReportPages. How a band is laid out in any font (no text cut, none
//      overprinting, rows making way, bands growing by column) is band_layout.h.
//
//   3. Show and print it (preview_service.h, print_service.h). Previews() shows pages and
//      answers Print or Close; Printing() is the program's printer: its page size as set up
//      (reports lay out on its portrait side, lists on it as it is turned), the choices of
//      its set-up (copies, collation, page ranges, page set, order; a run takes them once),
//      Print(pages, choice) sends the stored pages of PageSequence, each on the sheet of
//      PageLayoutFor, to the print system or the file chosen, and EditSetup is "Print Setup".
//      The preview shows the same sheets. Tests install a PdfPrintService and a
//      ScriptedPreviewService.
//
//   4. Its texts (report_strings.h). LoadReportStrings reads the progress window's and the
//      questions' texts from "RPTPREV.INI" at every start, with built-in defaults.
//
// Pages live in memory only: nothing with a deciphered password goes to a temporary file.

#include "platform/report/preview_service.h"
#include "platform/report/print_service.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pages.h"
#include "platform/report/report_strings.h"
#include "platform/report/report_writer.h"
