/*
 * Turns record values into the fixed-width lines of the printer's file and puts those lines in
 * file order. A small builder appends one field after another, padding or refusing each, and one
 * Linha overload per record type lists its fields; LinhaEcf picks the overload from the variant.
 * The writer formats a record as soon as it is given, keeping items in a temporary file and the
 * other types in one string per type. Fechar must come last: it joins the sections behind an E01
 * line, which may depend on the reductions given before.
 */
#include "EscritorEcf.h"

#include <cstdio>
#include <type_traits>

#include "Erro.h"

namespace {

// Builds one line field by field, in position order.
class Montagem {
public:
    // 270 covers the longest line, an E15 of 268 characters, so the appends don't reallocate.
    explicit Montagem(std::string_view tipo) {
        s_.reserve(270);
        s_ += tipo;
    }

    // Left-aligned and filled with blanks. The size counts bytes, so an accented letter in UTF-8
    // takes two places. The size check must come first: the subtraction in the padding is unsigned
    // and would wrap.
    Montagem& Texto(std::string_view t, std::size_t tamanho, const char* campo) {
        if (t.size() > tamanho)
            throw Erro("campo " + std::string(campo) + ": '" + std::string(t) + "' passa de " +
                       std::to_string(tamanho) + " caracteres");
        // A CR or LF inside a field would split the record in two. The cast keeps bytes from 0x80
        // up, negative where char is signed, from passing for control characters.
        for (char c : t)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw Erro("campo " + std::string(campo) + ": um caractere de controle não cabe no arquivo");
        s_ += t;
        s_.append(tamanho - t.size(), ' ');
        return *this;
    }
    // Right-aligned with zeros: 42 in 6 places gives 000042. snprintf returns the length it
    // needed, so 1234567 in 6 places gives 7 and is refused. The sign needs its own test, because
    // -5 would fill the 6 places as -00005.
    Montagem& Numero(std::int64_t n, std::size_t tamanho, const char* campo) {
        char t[24];
        const int k = std::snprintf(t, sizeof t, "%0*lld", static_cast<int>(tamanho), static_cast<long long>(n));
        if (n < 0 || static_cast<std::size_t>(k) != tamanho)
            throw Erro("campo " + std::string(campo) + ": " + std::to_string(n) + " não cabe em " +
                       std::to_string(tamanho) + " dígitos");
        s_.append(t, tamanho);
        return *this;
    }
    // Count() is in ten-thousandths and the field in hundredths: 12.34 is 123400 and is written as
    // 1234, while 12.345 is 123450, leaves 50 and is refused rather than rounded. A negative
    // amount is refused by Numero.
    Montagem& Dinheiro(Currency c, std::size_t tamanho, const char* campo) {
        if (c.Count() % 100 != 0)
            throw Erro("campo " + std::string(campo) + ": o valor tem mais de duas casas decimais");
        return Numero(c.Count() / 100, tamanho, campo);
    }
    // Eight blanks when there is no date; otherwise the date as one number, 5 March 2024 giving
    // 20240305.
    Montagem& Data(const std::optional<DataEcf>& d, const char* campo) {
        if (!d) return Texto("", 8, campo);
        if (!d->ok()) throw Erro("campo " + std::string(campo) + ": não é uma data");
        return Numero(static_cast<int>(d->year()) * 10000 + static_cast<int>(static_cast<unsigned>(d->month())) * 100 +
                          static_cast<int>(static_cast<unsigned>(d->day())),
                      8, campo);
    }
    // Seconds since midnight to HHMMSS: 86399 gives 23 * 10000 + 59 * 100 + 59 = 235959. No time
    // gives six blanks.
    Montagem& Hora(const std::optional<HoraEcf>& h, const char* campo) {
        if (!h) return Texto("", 6, campo);
        const auto s = h->count();
        if (s < 0 || s >= 86400) throw Erro("campo " + std::string(campo) + ": não é uma hora");
        return Numero(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60, 6, campo);
    }
    Montagem& Letra(char c, const char* campo) { return Texto(std::string_view(&c, 1), 1, campo); }
    // A number with its decimals brought to `casas`, which must keep it exact.
    Montagem& Decimal(const NumeroDecimal& n, int casas, std::size_t tamanho, const char* campo) {
        // At most one of the two loops runs. With 15 and one decimal, three decimals give 1500;
        // with 1500 and three decimals, two give 150, but 1505 would lose its 5 and is refused.
        std::int64_t v = n.valor;
        for (int k = n.casas; k < casas; ++k) v *= 10;
        for (int k = casas; k < n.casas; ++k) {
            if (v % 10 != 0)
                throw Erro("campo " + std::string(campo) + ": o valor tem mais de " + std::to_string(casas) +
                           " casas decimais");
            v /= 10;
        }
        return Numero(v, tamanho, campo);
    }
    // Every record begins with the printer's serial number, additional MF and model.
    Montagem& Impressora(const RegistroE01& e) {
        // With the type these fill columns 1 to 44, so the record's own fields start at 45, where
        // LeitorEcf reads them.
        return Texto(e.numeroFabricacao, 20, "número de fabricação")
            .Texto(e.mfAdicional, 1, "MF adicional")
            .Texto(e.modelo, 20, "modelo");
    }
    // Moves the text out, so the builder is spent after this call.
    std::string Fim() { return std::move(s_); }

private:
    std::string s_;
};

// 166 characters. The type and brand stand between the additional MF and the model here, so
// Impressora does not serve. The CNPJ gets zeros on its left up to 14 digits; std::min keeps that
// count from wrapping on a longer one, which Texto then refuses by name. The unused parameters
// give the overloads one signature for LinhaEcf.
std::string Linha(const RegistroE01&, const RegistroE01& r, int) {
    return Montagem("E01")
        .Texto(r.numeroFabricacao, 20, "número de fabricação")
        .Texto(r.mfAdicional, 1, "MF adicional")
        .Texto(r.tipoEcf, 7, "tipo do ECF")
        .Texto(r.marca, 20, "marca")
        .Texto(r.modelo, 20, "modelo")
        .Texto(r.versaoSb, 10, "versão do SB")
        .Data(r.dataSb, "data da gravação do SB")
        .Hora(r.horaSb, "hora da gravação do SB")
        .Numero(r.numeroSequencial, 3, "número sequencial do ECF")
        .Texto(std::string(14 - std::min<std::size_t>(14, r.cnpj.size()), '0') + r.cnpj, 14, "CNPJ do usuário")
        .Texto(r.comandoGeracao, 3, "comando de geração")
        .Numero(r.crzInicial, 6, "CRZ inicial")
        .Numero(r.crzFinal, 6, "CRZ final")
        .Data(r.dataInicial, "data inicial")
        .Data(r.dataFinal, "data final")
        .Texto(r.versaoBiblioteca, 8, "versão da biblioteca")
        .Texto(r.versaoAto, 15, "versão do Ato")
        .Fim();
}

// 101 characters: the ISSQN indicator is written even when blank, though the reader also takes
// lines of 100 without it.
std::string Linha(const RegistroE01& e, const RegistroE12& r, int) {
    return Montagem("E12")
        .Impressora(e)
        .Numero(r.numeroUsuario, 2, "número do usuário")
        .Numero(r.crz, 6, "CRZ")
        .Numero(r.coo, 6, "COO")
        .Numero(r.cro, 6, "CRO")
        .Data(r.dataMovimento, "data do movimento")
        .Data(r.dataEmissao, "data de emissão")
        .Hora(r.horaEmissao, "hora de emissão")
        .Dinheiro(r.vendaBruta, 14, "venda bruta diária")
        .Letra(r.incidenciaDescontoIssqn, "incidência de desconto ISSQN")
        .Fim();
}

std::string Linha(const RegistroE01& e, const RegistroE13& r, int) {
    return Montagem("E13")
        .Impressora(e)
        .Numero(r.numeroUsuario, 2, "número do usuário")
        .Numero(r.crz, 6, "CRZ")
        .Texto(r.totalizador, 7, "totalizador parcial")
        .Dinheiro(r.valor, 13, "valor acumulado")
        .Fim();
}

// 191 characters. The buyer's document is filled with zeros on the left: an 11-digit CPF gets
// three, and an empty one becomes 14 zeros.
std::string Linha(const RegistroE01& e, const RegistroE14& r, int) {
    return Montagem("E14")
        .Impressora(e)
        .Numero(r.numeroUsuario, 2, "número do usuário")
        .Numero(r.ccf, 6, "CCF")
        .Numero(r.coo, 6, "COO")
        .Data(r.dataInicio, "data de início da emissão")
        .Dinheiro(r.subtotal, 14, "subtotal do documento")
        .Dinheiro(r.desconto, 13, "desconto sobre subtotal")
        .Letra(r.tipoDesconto, "indicador do tipo de desconto")
        .Dinheiro(r.acrescimo, 13, "acréscimo sobre subtotal")
        .Letra(r.tipoAcrescimo, "indicador do tipo de acréscimo")
        .Dinheiro(r.totalLiquido, 14, "valor total líquido")
        .Letra(r.cancelado ? 'S' : 'N', "indicador de cancelamento")
        .Dinheiro(r.acrescimoCancelado, 13, "cancelamento de acréscimo no subtotal")
        .Letra(r.ordemDescontoAcrescimo, "ordem de aplicação de desconto e acréscimo")
        .Texto(r.nomeAdquirente, 40, "nome do adquirente")
        .Texto(std::string(14 - std::min<std::size_t>(14, r.cpfCnpjAdquirente.size()), '0') + r.cpfCnpjAdquirente, 14,
               "CPF/CNPJ do adquirente")
        .Fim();
}

// COO comes before CCF here, the reverse of E14. The line has a single decimal count for both
// quantities, so the cancelled one is brought to the decimals of the sold one: 0.5 beside a
// quantity with three decimals is written as 500.
std::string Linha(const RegistroE01& e, const RegistroE15& r, int tamanho) {
    if (tamanho != 267 && tamanho != 268) throw Erro("uma linha E15 tem 267 ou 268 caracteres");
    // Each count is written in a one-digit field at the end of the line.
    if (r.quantidade.casas < 0 || r.quantidade.casas > 9 || r.valorUnitario.casas < 0 || r.valorUnitario.casas > 9)
        throw Erro("campo casas decimais: de 0 a 9");
    Montagem m("E15");
    m.Impressora(e)
        .Numero(r.numeroUsuario, 2, "número do usuário")
        .Numero(r.coo, 6, "COO")
        .Numero(r.ccf, 6, "CCF")
        .Numero(r.numeroItem, 3, "número do item")
        .Texto(r.codigo, 14, "código do produto")
        .Texto(r.descricao, 100, "descrição")
        .Decimal(r.quantidade, r.quantidade.casas, 7, "quantidade")
        .Texto(r.unidade, 3, "unidade")
        .Decimal(r.valorUnitario, r.valorUnitario.casas, 8, "valor unitário")
        .Dinheiro(r.desconto, 8, "desconto sobre item")
        .Dinheiro(r.acrescimo, 8, "acréscimo sobre item")
        .Dinheiro(r.totalLiquido, 14, "valor total líquido")
        .Texto(r.totalizador, 7, "totalizador parcial")
        .Letra(r.cancelamento, "indicador de cancelamento")
        .Decimal(r.quantidadeCancelada, r.quantidade.casas, 7, "quantidade cancelada")
        .Dinheiro(r.valorCancelado, 13, "valor cancelado")
        .Dinheiro(r.acrescimoCancelado, 13, "cancelamento de acréscimo no item")
        .Letra(r.arredondamentoOuTruncamento, "indicador de arredondamento ou truncamento");
    // This letter takes column 266 and moves the two decimal counts to 267 and 268; the reader
    // tells the layouts apart by the line's length.
    if (tamanho == 268) m.Letra(r.producaoPropria, "indicador de produção própria ou de terceiro");
    return m.Numero(r.quantidade.casas, 1, "casas decimais da quantidade")
        .Numero(r.valorUnitario.casas, 1, "casas decimais de valor unitário")
        .Fim();
}

// 90 characters, the layout with the CRZ field; a CRZ of 0 is written as zeros.
std::string Linha(const RegistroE01& e, const RegistroE16& r, int) {
    return Montagem("E16")
        .Impressora(e)
        .Numero(r.numeroUsuario, 2, "número do usuário")
        .Numero(r.coo, 6, "COO")
        .Numero(r.gnf, 6, "GNF")
        .Numero(r.grg, 6, "GRG")
        .Numero(r.cdc, 4, "CDC")
        .Numero(r.crz, 6, "CRZ")
        .Texto(r.denominacao, 2, "denominação")
        .Data(r.dataFinal, "data final de emissão")
        .Hora(r.horaFinal, "hora final de emissão")
        .Fim();
}

void Acrescentar(std::string& secao, const std::string& linha) {
    secao += linha;
    secao += "\r\n";
}

}  // namespace

std::string LinhaEcf(const RegistroE01& impressora, const RegistroEcf& registro, int tamanhoE15) {
    // The E15 length goes to whichever overload is chosen, and only the E15 one uses it.
    return std::visit([&](const auto& r) { return Linha(impressora, r, tamanhoE15); }, registro);
}

// The initializers read caminho_ and e01_, not the parameters already moved from, and so rely on
// the order of the members in the class. The period is taken from the reductions only when all
// four of its fields were left empty; with any one given, the E01 goes out as received.
EscritorEcf::EscritorEcf(std::filesystem::path caminho, RegistroE01 identificacao, int tamanhoE15)
    : caminho_(std::move(caminho)), temporario_(caminho_.string() + ".itens"), e01_(std::move(identificacao)),
      tamanhoE15_(tamanhoE15),
      periodoDasReducoes_(e01_.crzInicial == 0 && e01_.crzFinal == 0 && !e01_.dataInicial && !e01_.dataFinal) {
    if (tamanhoE15 != 267 && tamanhoE15 != 268) throw Erro("uma linha E15 tem 267 ou 268 caracteres");
    // The line is thrown away: this raises the error of an identification that does not fit before
    // any file is created.
    LinhaEcf(e01_, e01_);
    e15_.open(temporario_, std::ios::binary | std::ios::trunc);
    if (!e15_) throw Erro("não foi possível escrever " + temporario_.string());
}

EscritorEcf::~EscritorEcf() {
    // Still open means Fechar was not called or raised an error: the temporary file goes, and the
    // error_code keeps a failed removal from throwing out of the destructor.
    if (!aberto_) return;
    e15_.close();
    std::error_code ec;
    std::filesystem::remove(temporario_, ec);
}

void EscritorEcf::Escrever(const RegistroE12& r) {
    Acrescentar(e12_, LinhaEcf(e01_, r));
    if (!periodoDasReducoes_) return;
    // Zero marks that no reduction has come yet. Reductions 120, 121 and 122 leave 120 as the
    // first and 122 as the last, which holds because they are given in CRZ order.
    if (e01_.crzInicial == 0) {
        e01_.crzInicial = r.crz;
        e01_.dataInicial = r.dataMovimento;
    }
    e01_.crzFinal = r.crz;
    e01_.dataFinal = r.dataMovimento;
}
void EscritorEcf::Escrever(const RegistroE13& r) { Acrescentar(e13_, LinhaEcf(e01_, r)); }
void EscritorEcf::Escrever(const RegistroE14& r) { Acrescentar(e14_, LinhaEcf(e01_, r)); }
void EscritorEcf::Escrever(const RegistroE16& r) { Acrescentar(e16_, LinhaEcf(e01_, r)); }
void EscritorEcf::Escrever(const RegistroE15& r) {
    // The whole line is built first, so a refused item leaves nothing in the temporary file. A
    // failed write is not reported here: the stream keeps its error state until Fechar tests it.
    const std::string linha = LinhaEcf(e01_, r, tamanhoE15_);
    e15_.write(linha.data(), static_cast<std::streamsize>(linha.size()));
    e15_.write("\r\n", 2);
}

void EscritorEcf::Fechar() {
    // Closing flushes the last items, which are read back below, and the test after it also
    // catches earlier failed writes.
    e15_.close();
    if (!e15_) throw Erro("não foi possível escrever " + temporario_.string());
    {
        std::ofstream saida(caminho_, std::ios::binary | std::ios::trunc);
        if (!saida) throw Erro("não foi possível escrever " + caminho_.string());
        // The E01 line is made only now, when the last reduction has settled its period.
        saida << LinhaEcf(e01_, e01_) << "\r\n" << e12_ << e13_ << e14_;
        std::ifstream itens(temporario_, std::ios::binary);
        // Inserting an empty buffer sets the output's failbit, and a file without items would then
        // be reported as a write error.
        if (itens.peek() != std::ifstream::traits_type::eof()) saida << itens.rdbuf();
        saida << e16_;
        // Closed by hand so that a failed flush shows in the test below; the destructor would hide
        // it.
        saida.close();
        if (!saida) throw Erro("não foi possível escrever " + caminho_.string());
    }
    std::filesystem::remove(temporario_);
    // Only after the removal: if that throws, the destructor tries again.
    aberto_ = false;
}
