/*
 * Parses the command line, then either prints the help or the version itself or hands the run to
 * runExtraction and returns its status. A usage error, a failed write of the help or version text,
 * running out of memory and failing to start any reading thread all end with kExitTrouble; each is
 * reported on standard error except the failed write.
 */
#include "cli/extraction.h"
#include "cli/options.h"
#include "product_info.h"
#include "reader/reader_pool.h"

#include <csignal>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// tessaly-extract: prints the e-mail addresses found in documents and folders.
int main(int argc, char* argv[])
{
    using namespace tessaly::cli;
    // A reader that closes the pipe early (| head) ends the output through EPIPE, quietly.
    std::signal(SIGPIPE, SIG_IGN);
    // Frees the C++ streams from keeping in step with C stdio, so they buffer on their own.
    std::ios::sync_with_stdio(false);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::variant<Options, UsageError> parsed = parseOptions(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "tessaly-extract: " << error->reason
                  << "\nTry 'tessaly-extract --help' for more information.\n";
        return kExitTrouble;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.showHelp) {
        std::cout << helpText();
        // With SIGPIPE ignored, a write to a closed pipe or a full disk fails instead of ending
        // the program, and the stream's state after flushing turns that into kExitTrouble.
        return std::cout.flush() ? 0 : kExitTrouble;
    }
    if (options.showVersion) {
        tessaly::ReaderPool readers({});
        std::cout << "tessaly-extract " << tessaly::product::kVersion << '\n'
                  << readers.confinementSummary() << '\n';
        return std::cout.flush() ? 0 : kExitTrouble;
    }
    try {
        return runExtraction(options);
    } catch (const std::bad_alloc&) {
        std::cerr << "tessaly-extract: out of memory\n";
    } catch (const std::length_error&) {
        std::cerr << "tessaly-extract: out of memory\n";
    } catch (const std::system_error& error) {
        // Not even one reading thread could be started.
        std::cerr << "tessaly-extract: " << error.what() << '\n';
    }
    return kExitTrouble;
}
